/*
 * Turns a FreeType outline into closed polygons and those into the caps and walls of an extruded
 * letter. FreeType walks the outline and calls moveTo, lineTo, conicTo and cubicTo, which share
 * one Flattener through the user pointer, and tidy then cleans the collected contours.
 * buildGlyphMesh hands the polygons to the GLU tessellator, whose callbacks collect triangles in a
 * Tessellation, and adds one wall for each edge of nonzero length. Both the caps and the wall
 * normals follow the glyph's fill rule, so they agree on which side is solid.
 */
#include "timeline/linux/glyph_outline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>

#include FT_OUTLINE_H

#include "base/gl.h"

namespace timeline {

namespace {

// Upper bound on the pieces of one arc, against absurd control points.
constexpr int maxArcPieces = 1024;

// The pen stays in double font units while the stored points are float em units, so rounding does
// not build up from one arc to the next.
struct Flattener {
    GlyphContours* glyph = nullptr;
    double scale = 1.0;        // font units to em
    double tolerance = 1.0;    // font units
    double x = 0.0;            // the pen, in font units
    double y = 0.0;

    // Needs a contour already begun by moveTo, since it appends to the last one.
    void add(double px, double py)
    {
        glyph->contours.back().push_back({static_cast<float>(px * scale), static_cast<float>(py * scale)});
        x = px;
        y = py;
    }
};

Flattener& flattener(void* user) { return *static_cast<Flattener*>(user); }

// The error falls with the square of the number of pieces, hence the root. A bend of length 100
// with factor 0.25 and tolerance 1 gives sqrt(25) = 5 pieces. A bend of 0 is raised to 1 piece, so
// the arc's end point is still added.
int arcPieces(double bendX, double bendY, double factor, double tolerance)
{
    // The chord of a piece of parameter length h strays at most h^2/8 times
    // the largest second derivative from the arc.
    const double pieces = std::ceil(std::sqrt(factor * std::hypot(bendX, bendY) / tolerance));
    return std::clamp(static_cast<int>(pieces), 1, maxArcPieces);
}

// Returning 0, here and in the other three callbacks, tells FreeType to go on; any other value
// would abort the walk.
int moveTo(const FT_Vector* to, void* user)
{
    Flattener& f = flattener(user);
    f.glyph->contours.emplace_back();
    f.add(static_cast<double>(to->x), static_cast<double>(to->y));
    return 0;
}

int lineTo(const FT_Vector* to, void* user)
{
    flattener(user).add(static_cast<double>(to->x), static_cast<double>(to->y));
    return 0;
}

int conicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    Flattener& f = flattener(user);
    // The arc starts at the pen, which add moves, so the start is saved before the loop.
    const double x0 = f.x, y0 = f.y;
    const double x1 = static_cast<double>(control->x), y1 = static_cast<double>(control->y);
    const double x2 = static_cast<double>(to->x), y2 = static_cast<double>(to->y);
    // Second derivative 2 (P0 - 2 P1 + P2): error |P0 - 2 P1 + P2| / (4 n^2).
    const int n = arcPieces(x0 - 2 * x1 + x2, y0 - 2 * y1 + y2, 0.25, f.tolerance);
    // The start point is already in the contour, so i begins at 1. At i = n, t is exactly 1 and
    // the last point lands on the arc's end.
    for (int i = 1; i <= n; ++i) {
        const double t = static_cast<double>(i) / n, s = 1.0 - t;
        f.add(s * s * x0 + 2 * s * t * x1 + t * t * x2, s * s * y0 + 2 * s * t * y1 + t * t * y2);
    }
    return 0;
}

int cubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
{
    Flattener& f = flattener(user);
    const double x0 = f.x, y0 = f.y;
    const double x1 = static_cast<double>(control1->x), y1 = static_cast<double>(control1->y);
    const double x2 = static_cast<double>(control2->x), y2 = static_cast<double>(control2->y);
    const double x3 = static_cast<double>(to->x), y3 = static_cast<double>(to->y);
    // Second derivative at most 6 max(|P0 - 2 P1 + P2|, |P1 - 2 P2 + P3|).
    const double ax = x0 - 2 * x1 + x2, ay = y0 - 2 * y1 + y2;
    const double bx = x1 - 2 * x2 + x3, by = y1 - 2 * y2 + y3;
    const bool firstBends = std::hypot(ax, ay) > std::hypot(bx, by);
    // The factor is 6/8 = 0.75, applied to the larger of the two bends: a bend of 12 at tolerance
    // 1 gives sqrt(9) = 3 pieces.
    const int n = arcPieces(firstBends ? ax : bx, firstBends ? ay : by, 0.75, f.tolerance);
    for (int i = 1; i <= n; ++i) {
        const double t = static_cast<double>(i) / n, s = 1.0 - t;
        const double a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
        f.add(a * x0 + b * x1 + c * x2 + d * x3, a * y0 + b * y1 + c * y2 + d * y3);
    }
    return 0;
}

// Drops repeated points and the closing copy of the first point, and
// contours too small to enclose anything.
void tidy(GlyphContours& glyph)
{
    std::vector<std::vector<GlyphPoint>> kept;
    for (auto& contour : glyph.contours) {
        std::vector<GlyphPoint> points;
        for (const GlyphPoint& p : contour) {
            if (points.empty() || p.x != points.back().x || p.y != points.back().y) points.push_back(p);
        }
        // FreeType closes a contour by drawing back to its start, so a square arrives as five
        // points and leaves as four. Without this the closing edge would have zero length.
        while (points.size() > 1 && points.back().x == points.front().x && points.back().y == points.front().y) {
            points.pop_back();
        }
        if (points.size() >= 3) kept.push_back(std::move(points));
    }
    glyph.contours = std::move(kept);
}

// The tessellator's output collector. Points handed to the tessellator, and
// those it makes where contours cross, stay put until it is done.
struct Tessellation {
    std::vector<GlyphPoint>* triangles = nullptr;
    std::deque<std::array<GLdouble, 3>> crossings;
    bool failed = false;
};

// The primitive type can be ignored because, with an edge flag callback registered, only separate
// triangles arrive.
void GLU_CALLBACK tessBegin(GLenum, void*) {}
void GLU_CALLBACK tessEnd(void*) {}
// Registered only so that the tessellator hands out separate triangles
// rather than fans and strips.
void GLU_CALLBACK tessEdgeFlag(GLboolean, void*) {}

// The pointer is one given to gluTessVertex or one made by tessCombine; both lead to three
// doubles, of which z is dropped.
void GLU_CALLBACK tessVertex(void* vertex, void* data)
{
    const auto* p = static_cast<const GLdouble*>(vertex);
    static_cast<Tessellation*>(data)->triangles->push_back({static_cast<float>(p[0]), static_cast<float>(p[1])});
}

void GLU_CALLBACK tessCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data)
{
    auto* t = static_cast<Tessellation*>(data);
    // A deque does not move its elements when it grows at the end, so addresses handed out earlier
    // stay valid; a vector could move them.
    t->crossings.push_back({coords[0], coords[1], coords[2]});
    *out = t->crossings.back().data();
}

void GLU_CALLBACK tessError(GLenum, void* data) { static_cast<Tessellation*>(data)->failed = true; }

// GLU takes callbacks of every signature as one function pointer type and calls each with the
// arguments its GLU_TESS name prescribes, so name and function must match at registration.
template <typename F>
GluCallback callback(F* function)
{
    return reinterpret_cast<GluCallback>(function);
}

// Twice the signed area of the triangle o, a, b: positive when b lies left of the line from o to
// a. For (0,0), (1,0), (0,1) it is 1.
double cross(GlyphPoint o, GlyphPoint a, GlyphPoint b)
{
    return (static_cast<double>(a.x) - o.x) * (static_cast<double>(b.y) - o.y) -
           (static_cast<double>(a.y) - o.y) * (static_cast<double>(b.x) - o.x);
}

// Caps: the filled area as triangles, each turned counter-clockwise.
bool tessellateCaps(const GlyphContours& glyph, std::vector<GlyphPoint>& triangles)
{
    GLUtesselator* tess = gluNewTess();
    if (tess == nullptr) return false;

    Tessellation t;
    t.triangles = &triangles;
    std::vector<std::array<GLdouble, 3>> points;
    // All points are stored before the first address is passed to GLU, because growth of the
    // vector would move them.
    for (const auto& contour : glyph.contours) {
        for (const GlyphPoint& p : contour) points.push_back({p.x, p.y, 0.0});
    }

    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, callback(tessBegin));
    gluTessCallback(tess, GLU_TESS_END_DATA, callback(tessEnd));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, callback(tessEdgeFlag));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, callback(tessVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, callback(tessCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, callback(tessError));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, glyph.evenOdd ? GLU_TESS_WINDING_ODD : GLU_TESS_WINDING_NONZERO);
    gluTessNormal(tess, 0.0, 0.0, 1.0);

    gluTessBeginPolygon(tess, &t);
    // Runs on across contours, in the same order in which points was filled.
    size_t next = 0;
    for (const auto& contour : glyph.contours) {
        gluTessBeginContour(tess);
        for (size_t i = 0; i < contour.size(); ++i, ++next) {
            gluTessVertex(tess, points[next].data(), points[next].data());
        }
        gluTessEndContour(tess);
    }
    // Triangles may be delivered as late as this call, so t and points must live until it returns.
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);

    // Drops an incomplete last triangle, so that the loop below can read three points at a time: 8
    // points become 6.
    triangles.resize(triangles.size() / 3 * 3);
    for (size_t i = 0; i < triangles.size(); i += 3) {
        if (cross(triangles[i], triangles[i + 1], triangles[i + 2]) < 0) std::swap(triangles[i + 1], triangles[i + 2]);
    }
    return !t.failed;
}

// Winding number of the contours around a point.
int winding(const GlyphContours& glyph, GlyphPoint q)
{
    int w = 0;
    for (const auto& contour : glyph.contours) {
        for (size_t i = 0; i < contour.size(); ++i) {
            const GlyphPoint a = contour[i], b = contour[(i + 1) % contour.size()];
            // Each edge includes its lower end and excludes its upper one, so a corner level with
            // q is not counted twice and horizontal edges count nothing. For a counter-clockwise
            // unit square and its centre, the right edge adds 1 and the left edge adds nothing.
            if (a.y <= q.y) {
                if (b.y > q.y && cross(a, b, q) > 0) ++w;
            } else if (b.y <= q.y && cross(a, b, q) < 0) {
                --w;
            }
        }
    }
    return w;
}

// Whether the filled side of a contour is its left, tried just beside the
// middle of its longest edge.
bool fillsLeft(const GlyphContours& glyph, const std::vector<GlyphPoint>& contour)
{
    size_t longest = 0;
    double longestLength = -1.0;
    for (size_t i = 0; i < contour.size(); ++i) {
        const GlyphPoint a = contour[i], b = contour[(i + 1) % contour.size()];
        const double length = std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
        if (length > longestLength) {
            longestLength = length;
            longest = i;
        }
    }
    const GlyphPoint a = contour[longest], b = contour[(longest + 1) % contour.size()];
    // Scaled by the edge length, so the probe lies 1e-4 em from the edge, or a quarter of its
    // length if that is less. An edge from (0,0) to (1,0) is probed at (0.5, 0.0001), on its left.
    const double step = std::min(1e-4, 0.25 * longestLength) / longestLength;
    const GlyphPoint probe{static_cast<float>(0.5 * (a.x + b.x) - step * (static_cast<double>(b.y) - a.y)),
                           static_cast<float>(0.5 * (a.y + b.y) + step * (static_cast<double>(b.x) - a.x))};
    return insideGlyph(glyph, probe);
}

}  // namespace

GlyphContours flattenOutline(const FT_Outline& outline, int unitsPerEm, float toleranceUnits)
{
    GlyphContours glyph;
    glyph.evenOdd = (outline.flags & FT_OUTLINE_EVEN_ODD_FILL) != 0;
    if (unitsPerEm <= 0 || outline.n_contours <= 0) return glyph;

    Flattener f;
    f.glyph = &glyph;
    f.scale = 1.0 / unitsPerEm;
    // arcPieces divides by the tolerance, so zero or negative values become one font unit.
    f.tolerance = toleranceUnits > 0.0f ? toleranceUnits : 1.0;
    // Zeroed shift and delta make FreeType pass the coordinates on unchanged.
    FT_Outline_Funcs funcs{};
    funcs.move_to = moveTo;
    funcs.line_to = lineTo;
    funcs.conic_to = conicTo;
    funcs.cubic_to = cubicTo;
    // The decomposer does not change the outline.
    if (FT_Outline_Decompose(const_cast<FT_Outline*>(&outline), &funcs, &f) != 0) glyph.contours.clear();
    tidy(glyph);
    return glyph;
}

// A failed tessellation is only recorded in mesh.tessellated; the walls are built all the same.
GlyphMesh buildGlyphMesh(const GlyphContours& glyph)
{
    GlyphMesh mesh;
    if (glyph.contours.empty()) return mesh;
    mesh.tessellated = tessellateCaps(glyph, mesh.capTriangles);

    for (const auto& contour : glyph.contours) {
        const bool left = fillsLeft(glyph, contour);
        for (size_t i = 0; i < contour.size(); ++i) {
            const GlyphPoint a = contour[i], b = contour[(i + 1) % contour.size()];
            const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
            const double length = std::hypot(dx, dy);
            if (length == 0.0) continue;
            // Out of the letter is the side away from the fill.
            const double side = left ? 1.0 : -1.0;
            // With the fill on the left the normal is the edge turned right: (0,0) to (1,0) gives
            // (0,-1). A clockwise hole in a counter-clockwise letter also has its fill on the
            // left, so its normals point into the hole.
            mesh.walls.push_back({a, b, {static_cast<float>(side * dy / length), static_cast<float>(-side * dx / length)}});
        }
    }
    return mesh;
}

// Sums the cross products of neighbouring points. A counter-clockwise unit square sums to 2 and
// returns 1; reversed it returns -1.
double signedArea(const std::vector<GlyphPoint>& contour)
{
    double twice = 0.0;
    for (size_t i = 0; i < contour.size(); ++i) {
        const GlyphPoint a = contour[i], b = contour[(i + 1) % contour.size()];
        twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return 0.5 * twice;
}

bool insideGlyph(const GlyphContours& glyph, GlyphPoint point)
{
    const int w = winding(glyph, point);
    // An odd negative w leaves remainder -1, so the test is against 0, not 1. Where w is 2, the
    // non-zero rule fills and the even-odd rule leaves a gap.
    return glyph.evenOdd ? (w % 2) != 0 : w != 0;
}

}  // namespace timeline
