/*
 * Follows a letter from font file to pixels and checks each stage against plain geometry.
 * Character codes map to Unicode, outlines are flattened into contours, contours become caps and
 * walls, and compiled lists draw them. Small helpers measure area, edges and coverage
 * independently, so the meshes are judged by numbers not taken from the mesh builder. Hand-made
 * outlines with known curves test the flattening; the LetterFont tests share one open font face,
 * which must be ready before any glyph is loaded. The drawing tests count pixels in a straight-on
 * view and confirm that a missing font draws nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/gl.h"
#include "tests/support/gl_test_context.h"
#include "timeline/linux/font_face.h"
#include "timeline/linux/glyph_lists.h"
#include "timeline/linux/glyph_outline.h"
#include "timeline/outline_font.h"

namespace {

// Twice the signed area of the triangle o, a, b, positive when it runs counterclockwise. Widening
// to double before subtracting keeps the small differences between nearby points from being
// rounded in float.
double cross(timeline::GlyphPoint o, timeline::GlyphPoint a, timeline::GlyphPoint b)
{
    return (static_cast<double>(a.x) - o.x) * (static_cast<double>(b.y) - o.y) -
           (static_cast<double>(a.y) - o.y) * (static_cast<double>(b.x) - o.x);
}

// A point on an edge counts as covered. The test relies on counterclockwise triangles: a clockwise
// one would not report the points inside it.
bool capCovers(const timeline::GlyphMesh& mesh, timeline::GlyphPoint q)
{
    for (size_t i = 0; i + 2 < mesh.capTriangles.size(); i += 3) {
        const timeline::GlyphPoint a = mesh.capTriangles[i], b = mesh.capTriangles[i + 1], c = mesh.capTriangles[i + 2];
        if (cross(a, b, q) >= 0 && cross(b, c, q) >= 0 && cross(c, a, q) >= 0) return true;
    }
    return false;
}

// The sum is signed: a flipped triangle takes area away and overlapping ones count twice, so
// either would upset the comparison with the outline.
double capArea(const timeline::GlyphMesh& mesh)
{
    double area = 0;
    for (size_t i = 0; i + 2 < mesh.capTriangles.size(); i += 3) {
        area += 0.5 * cross(mesh.capTriangles[i], mesh.capTriangles[i + 1], mesh.capTriangles[i + 2]);
    }
    return area;
}

// Holes run opposite to their outer contour and so subtract: -0.5 and 0.1 add up to -0.4, and fabs
// gives 0.4 whichever way the font winds. Contours that overlap would be counted twice.
double outlineArea(const timeline::GlyphContours& glyph)
{
    double area = 0;
    for (const auto& contour : glyph.contours) area += timeline::signedArea(contour);
    return std::fabs(area);
}

// A contour closes without repeating its first point, so it has as many edges as points.
size_t edgeCount(const timeline::GlyphContours& glyph)
{
    size_t n = 0;
    for (const auto& contour : glyph.contours) n += contour.size();
    return n;
}

// The shoelace centroid divides by six times the area, which is 3 * twice. The sign of the winding
// cancels out, so holes work too, but a contour without area would divide by zero.
timeline::GlyphPoint centroid(const std::vector<timeline::GlyphPoint>& contour)
{
    double cx = 0, cy = 0, twice = 0;
    for (size_t i = 0; i < contour.size(); ++i) {
        const timeline::GlyphPoint a = contour[i], b = contour[(i + 1) % contour.size()];
        const double c = static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
        twice += c;
        cx += (a.x + b.x) * c;
        cy += (a.y + b.y) * c;
    }
    return {static_cast<float>(cx / (3 * twice)), static_cast<float>(cy / (3 * twice))};
}

// A hand-made outline: one contour of on-curve points and arc controls,
// in font units.
struct TestOutline {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> ends;
    FT_Outline outline{};

    // The outline keeps raw pointers into the three vectors. A copy of this struct would still
    // point into the source's storage, and growing a vector afterwards would leave the pointers
    // stale. p must not be empty and needs one tag per point.
    TestOutline(std::vector<FT_Vector> p, std::vector<char> t, int flags = 0) : points(std::move(p)), tags(std::move(t))
    {
        // FreeType stores the index of a contour's last point, not its length, hence the minus
        // one.
        ends.push_back(static_cast<short>(points.size() - 1));
        outline.n_contours = 1;
        outline.n_points = static_cast<short>(points.size());
        outline.points = points.data();
        outline.tags = tags.data();
        outline.contours = ends.data();
        outline.flags = flags;
    }
};

constexpr char on = FT_CURVE_TAG_ON;
constexpr char conic = FT_CURVE_TAG_CONIC;
constexpr char cubic = FT_CURVE_TAG_CUBIC;

// Farthest any flattened piece strays from the arc it replaces, sampled.
double worstChordError(const std::vector<timeline::GlyphPoint>& polyline, timeline::GlyphPoint (*curve)(double), double scale)
{
    double worst = 0;
    for (int i = 0; i <= 4000; ++i) {
        const timeline::GlyphPoint c = curve(i / 4000.0);
        double nearest = 1e30;
        // Only the pieces between listed points are measured; the straight line back to the start
        // is left out because it does not belong to the arc.
        for (size_t j = 0; j + 1 < polyline.size(); ++j) {
            const double ax = polyline[j].x, ay = polyline[j].y;
            const double dx = polyline[j + 1].x - ax, dy = polyline[j + 1].y - ay;
            double t = ((c.x - ax) * dx + (c.y - ay) * dy) / (dx * dx + dy * dy);
            // Clamping keeps the nearest point on the piece itself rather than on its endless
            // line. For a piece of no length t is not a number, and fmin below then keeps the
            // earlier distance.
            t = t < 0 ? 0 : (t > 1 ? 1 : t);
            nearest = std::fmin(nearest, std::hypot(c.x - (ax + t * dx), c.y - (ay + t * dy)));
        }
        worst = std::fmax(worst, nearest);
    }
    // Dividing by the size of one font unit in em turns the distance into font units; with 1 /
    // 2048 it is multiplied by 2048.
    return worst / scale;
}

constexpr int unitsPerEm = 2048;

timeline::GlyphPoint conicArc(double t)
{
    // (0, 0) -> control (1000, 2000) -> (2000, 0), in em units.
    const double s = 1 - t;
    // The start point is the origin, so its s * s term is left out. At t = 0.5 this gives (1000,
    // 1000) before the division by 2048.
    return {static_cast<float>((2 * s * t * 1000 + t * t * 2000) / unitsPerEm),
            static_cast<float>((2 * s * t * 2000) / unitsPerEm)};
}

timeline::GlyphPoint cubicArc(double t)
{
    // (0, 0) -> (0, 1800) -> (2000, 1800) -> (2000, 0).
    const double s = 1 - t;
    return {static_cast<float>((3 * s * t * t * 2000 + t * t * t * 2000) / unitsPerEm),
            static_cast<float>((3 * s * s * t * 1800 + 3 * s * t * t * 1800) / unitsPerEm)};
}

}  // namespace

TEST(Windows1252, MapsCodesToUnicode)
{
    // Only 0x80 to 0x9F differ from Unicode. 0x81 has no character in Windows-1252 and is expected
    // to map to itself, and the codes on either side of that range mark its limits.
    const struct {
        unsigned char code;
        uint32_t unicode;
    } cases[] = {
        {0x20, 0x20}, {'H', 'H'}, {0x7E, 0x7E}, {0x80, 0x20AC}, {0x81, 0x81}, {0x85, 0x2026},
        {0x8A, 0x0160}, {0x92, 0x2019}, {0x93, 0x201C}, {0x9F, 0x0178}, {0xA0, 0xA0}, {0xE9, 0xE9}, {0xFF, 0xFF},
    };
    for (const auto& c : cases) EXPECT_EQ(timeline::windows1252ToUnicode(c.code), c.unicode) << int(c.code);
}

TEST(FlattenOutline, ArcsStayWithinOneFontUnit)
{
    struct Case {
        TestOutline outline;
        timeline::GlyphPoint (*curve)(double);
    };
    Case cases[] = {
        {TestOutline({{0, 0}, {1000, 2000}, {2000, 0}}, {on, conic, on}), conicArc},
        {TestOutline({{0, 0}, {0, 1800}, {2000, 1800}, {2000, 0}}, {on, cubic, cubic, on}), cubicArc},
    };
    for (Case& c : cases) {
        const timeline::GlyphContours glyph = timeline::flattenOutline(c.outline.outline, unitsPerEm);
        ASSERT_EQ(glyph.contours.size(), 1u);
        const auto& points = glyph.contours[0];
        // The arc, then the straight line home; the closing copy of the start is dropped.
        EXPECT_FLOAT_EQ(points.front().x, 0.0f);
        EXPECT_FLOAT_EQ(points.back().x, 2000.0f / unitsPerEm);
        EXPECT_GE(points.size(), 20u);
        EXPECT_LE(worstChordError(points, c.curve, 1.0 / unitsPerEm), 1.0);
        EXPECT_FALSE(glyph.evenOdd);
    }
}

TEST(FlattenOutline, KeepsTheFillRuleAndDropsEmptyContours)
{
    TestOutline square({{0, 0}, {0, 1024}, {1024, 1024}, {1024, 0}}, {on, on, on, on}, FT_OUTLINE_EVEN_ODD_FILL);
    const timeline::GlyphContours glyph = timeline::flattenOutline(square.outline, unitsPerEm);
    EXPECT_TRUE(glyph.evenOdd);
    ASSERT_EQ(glyph.contours.size(), 1u);
    EXPECT_EQ(glyph.contours[0].size(), 4u);
    // Contour coordinates are in em: 1024 of 2048 units is 0.5. Index 2 also shows that the points
    // keep their order.
    EXPECT_FLOAT_EQ(glyph.contours[0][2].x, 0.5f);

    // Runs out and back along the same line, so it encloses nothing and must leave no contour
    // behind.
    TestOutline line({{0, 0}, {100, 0}, {0, 0}}, {on, on, on});
    EXPECT_TRUE(timeline::flattenOutline(line.outline, unitsPerEm).contours.empty());
}

class LetterFont : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the tests share one face. The path has to
    // be found before it can be opened.
    static void SetUpTestSuite()
    {
        file = timeline::findLetterFontFile();
        ASSERT_FALSE(file.path.empty()) << "no bold sans font installed";
        ASSERT_TRUE(face.open(file.path.c_str(), file.index));
    }
    static timeline::GlyphShape glyph(unsigned char code)
    {
        timeline::GlyphShape shape;
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void; after a
        // failure the shape comes back as loadGlyph left it.
        EXPECT_TRUE(face.loadGlyph(code, shape));
        return shape;
    }
    static timeline::FontFile file;
    static timeline::FontFace face;
};
timeline::FontFile LetterFont::file;
timeline::FontFace LetterFont::face;

TEST_F(LetterFont, CapsFillExactlyTheOutline)
{
    for (unsigned char code : {'H', 'e', 'o', '#', '"', 'g'}) {
        const timeline::GlyphShape shape = glyph(code);
        const timeline::GlyphMesh mesh = timeline::buildGlyphMesh(shape.outline);
        EXPECT_TRUE(mesh.tessellated) << code;
        ASSERT_FALSE(mesh.capTriangles.empty()) << code;
        // The tolerance is relative, one part in ten thousand, so small and large glyphs are held
        // to the same standard.
        EXPECT_NEAR(capArea(mesh), outlineArea(shape.outline), 1e-4 * outlineArea(shape.outline)) << code;
        // Every triangle faces +z.
        for (size_t i = 0; i < mesh.capTriangles.size(); i += 3) {
            // Zero is allowed, since a tessellator may emit triangles without area.
            EXPECT_GE(cross(mesh.capTriangles[i], mesh.capTriangles[i + 1], mesh.capTriangles[i + 2]), 0.0);
        }
        EXPECT_EQ(mesh.walls.size(), edgeCount(shape.outline)) << code;
        EXPECT_GT(shape.metrics.gmfCellIncX, 0.3f) << code;
        EXPECT_LT(shape.metrics.gmfCellIncX, 1.2f) << code;
    }
}

TEST_F(LetterFont, HIsOneContourAndEHasAHole)
{
    const timeline::GlyphShape h = glyph('H');
    ASSERT_EQ(h.outline.contours.size(), 1u);
    // Bold capitals are about 0.73 em tall, standing on the baseline.
    EXPECT_NEAR(h.metrics.gmfBlackBoxY, 0.73f, 0.05f);
    // The glyph origin's y is the top edge of the black box. It equals the height only because the
    // H stands on the baseline.
    EXPECT_NEAR(h.metrics.gmfptGlyphOrigin.y, h.metrics.gmfBlackBoxY, 1e-6f);
    EXPECT_LT(h.metrics.gmfBlackBoxX, h.metrics.gmfCellIncX);

    const timeline::GlyphShape e = glyph('e');
    ASSERT_EQ(e.outline.contours.size(), 2u);
    const double a0 = timeline::signedArea(e.outline.contours[0]), a1 = timeline::signedArea(e.outline.contours[1]);
    ASSERT_LT(a0 * a1, 0.0) << "outer contour and hole run opposite ways";
    // The hole lies within the outer contour, so the smaller area identifies it whatever order the
    // font lists them in.
    const auto& hole = std::fabs(a0) < std::fabs(a1) ? e.outline.contours[0] : e.outline.contours[1];
    const timeline::GlyphPoint inHole = centroid(hole);
    const timeline::GlyphMesh mesh = timeline::buildGlyphMesh(e.outline);
    EXPECT_FALSE(timeline::insideGlyph(e.outline, inHole));
    EXPECT_FALSE(capCovers(mesh, inHole));
    // Beside the hole, in the stroke, the cap is there.
    timeline::GlyphPoint top = hole[0];
    for (const timeline::GlyphPoint& p : hole) top = p.y > top.y ? p : top;
    // From the highest point of the hole, 0.02 em further up lands in the stroke that closes the
    // top of the e.
    EXPECT_TRUE(capCovers(mesh, {top.x, top.y + 0.02f}));
}

TEST_F(LetterFont, WallsFaceOutOfTheLetter)
{
    for (unsigned char code : {'H', 'e', 'B'}) {
        const timeline::GlyphShape shape = glyph(code);
        const timeline::GlyphMesh mesh = timeline::buildGlyphMesh(shape.outline);
        ASSERT_FALSE(mesh.walls.empty());
        for (const timeline::GlyphWall& w : mesh.walls) {
            EXPECT_NEAR(std::hypot(w.normal.x, w.normal.y), 1.0, 1e-5);
            const timeline::GlyphPoint mid{0.5f * (w.from.x + w.to.x), 0.5f * (w.from.y + w.to.y)};
            // About 0.6 of a font unit at 2048 units per em: far enough to leave the edge clearly,
            // yet short enough to stay inside a thin stroke. A reversed normal would fail both
            // checks, and on a hole's edge outward means into the hole.
            const float step = 3e-4f;
            EXPECT_FALSE(capCovers(mesh, {mid.x + step * w.normal.x, mid.y + step * w.normal.y})) << code;
            EXPECT_TRUE(capCovers(mesh, {mid.x - step * w.normal.x, mid.y - step * w.normal.y})) << code;
        }
    }
}

TEST_F(LetterFont, SpaceHasAnAdvanceAndNoShape)
{
    const timeline::GlyphShape space = glyph(' ');
    EXPECT_TRUE(space.outline.contours.empty());
    EXPECT_GT(space.metrics.gmfCellIncX, 0.2f);
    const timeline::GlyphMesh mesh = timeline::buildGlyphMesh(space.outline);
    EXPECT_TRUE(mesh.capTriangles.empty());
    EXPECT_TRUE(mesh.walls.empty());
}

namespace {

// The em square seen straight on: 'pixelsPerEm' pixels to one em, the glyph
// origin at pixel (origin, origin).
void lookAtEm(float pixelsPerEm, float origin)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // With 200 pixels per em and origin 40 the view spans -0.2 to 2.36 em across and -0.2 to 1.08
    // em up. The scale is right only with a 512 by 256 viewport, which is not set here.
    glOrtho(-origin / pixelsPerEm, (512 - origin) / pixelsPerEm, -origin / pixelsPerEm, (256 - origin) / pixelsPerEm,
            -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(1, 1, 1);
}

std::vector<unsigned char> readRed()
{
    std::vector<unsigned char> rgba(512 * 256 * 4);
    glReadPixels(0, 0, 512, 256, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<unsigned char> red(512 * 256);
    // Glyphs are drawn white on black, so one channel is enough to tell them apart.
    for (size_t i = 0; i < red.size(); ++i) red[i] = rgba[4 * i];
    return red;
}

size_t litCount(const std::vector<unsigned char>& red)
{
    size_t n = 0;
    for (unsigned char r : red) n += r > 127;
    return n;
}

}  // namespace

using OutlineFontGl = GlTest;

TEST_F(OutlineFontGl, DrawnGlyphCoversItsArea)
{
    timeline::OutlineFont font;
    timeline::createOutlineFont(font);
    ASSERT_NE(font.listBase, 0u);
    timeline::FontFace face;
    const timeline::FontFile file = timeline::findLetterFontFile();
    ASSERT_TRUE(face.open(file.path.c_str(), file.index));

    const float pixelsPerEm = 200.0f;
    for (unsigned char code : {'H', 'e'}) {
        SCOPED_TRACE(code);
        timeline::GlyphShape shape;
        ASSERT_TRUE(face.loadGlyph(code, shape));
        EXPECT_FLOAT_EQ(font.metrics[code].gmfCellIncX, shape.metrics.gmfCellIncX);

        // drawGlyph centres on the advance: put the advance's middle at x = 256.
        lookAtEm(pixelsPerEm, 40.0f);
        // Moves the origin from pixel 40 to pixel 256, which is 216 / 200 = 1.08 em. Shifts do not
        // add up over the loop, as lookAtEm loads the identity again for each letter.
        glTranslatef((256.0f - 40.0f) / pixelsPerEm, 0, 0);
        glTranslatef(0, 0, -0.1f);   // undo the forward half-extrusion so the slab sits in the clip box
        timeline::drawGlyph(font, code);
        const std::vector<unsigned char> red = readRed();
        // One square em covers 200 * 200 = 40000 pixels. The 3 percent allowance below is for
        // pixels that the outline cuts through.
        const double expected = outlineArea(shape.outline) * pixelsPerEm * pixelsPerEm;
        EXPECT_NEAR(static_cast<double>(litCount(red)), expected, 0.03 * expected);

        // Black box, shifted by half the advance, is where the pixels are.
        const float left = 256.0f + (shape.metrics.gmfptGlyphOrigin.x - 0.5f * shape.metrics.gmfCellIncX) * pixelsPerEm;
        const float right = left + shape.metrics.gmfBlackBoxX * pixelsPerEm;
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 512; ++x) {
                if (red[static_cast<size_t>(y * 512 + x)] > 127) {
                    // One pixel of slack on each side absorbs the truncation to int and the
                    // rounding of edges.
                    ASSERT_GE(x, static_cast<int>(left) - 1);
                    ASSERT_LE(x, static_cast<int>(right) + 1);
                }
            }
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OutlineFontGl, WithoutAFontNothingIsDrawn)
{
    timeline::OutlineFont font;
    EXPECT_FALSE(timeline::compileOutlineFont(font, timeline::FontFile{"/nonexistent/font.ttf", 0}));
    EXPECT_EQ(font.listBase, 0u);
    EXPECT_EQ(font.metrics['H'].gmfCellIncX, 0.0f);
    lookAtEm(200.0f, 40.0f);
    // Drawing with a list base of 0 has to be harmless, since callers may hold a font that failed
    // to load.
    timeline::drawGlyph(font, 'H');
    EXPECT_EQ(litCount(readRed()), 0u);
}
