/*
 * Shapes are worked out here as corner points in a part's own frame, carried through a Placement
 * and stored as convex polygons in a MeshObject. The shape functions hand over each face with a
 * rough outward direction, and MeshObject::polygon settles the corner order from it, so they need
 * not track the winding themselves. Corners then go through MeshObject::vertex, where the index
 * map joins equal positions across faces of the same object. A beam is a box under a computed
 * placement.
 */
#include "mesh_builder.h"

#include <algorithm>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Axis is 0, 1 or 2 for x, y or z; another value would leave the rotation at identity. A turn of
// 90 about x takes (0, 1, 0) to (0, 0, 1), so a lathe built up y then runs along z.
Placement turned(int axis, double degrees, P3 offset)
{
    const double a = degrees * kPi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    Placement p;
    if (axis == 0) p.rows = {P3{1, 0, 0}, P3{0, c, -s}, P3{0, s, c}};
    if (axis == 1) p.rows = {P3{c, 0, s}, P3{0, 1, 0}, P3{-s, 0, c}};
    if (axis == 2) p.rows = {P3{c, -s, 0}, P3{s, c, 0}, P3{0, 0, 1}};
    p.offset = offset;
    return p;
}

// Snaps tiny rounding noise away so that points computed along different
// routes (a ring seen from two faces) share one vertex.
double snap(double value)
{
    const double r = std::round(value * 1e9) / 1e9;
    // Minus zero compares equal to zero, so this turns it into plain zero and keeps the sign out
    // of the stored coordinates.
    return r == 0.0 ? 0.0 : r;
}

}  // namespace

Placement placeAt(P3 offset)
{
    Placement p;
    p.offset = offset;
    return p;
}
Placement turnedAboutX(double degrees, P3 offset) { return turned(0, degrees, offset); }
Placement turnedAboutY(double degrees, P3 offset) { return turned(1, degrees, offset); }
Placement turnedAboutZ(double degrees, P3 offset) { return turned(2, degrees, offset); }

// The snapped position is stored, not the one passed in, so the result does not depend on which
// face came first. Vertices are only appended, so indices handed out earlier stay valid.
int MeshObject::vertex(P3 p)
{
    const std::array<double, 3> key{snap(p.x), snap(p.y), snap(p.z)};
    auto found = index_.find(key);
    if (found != index_.end()) return found->second;
    const int index = static_cast<int>(vertices_.size());
    vertices_.push_back({key[0], key[1], key[2]});
    index_.emplace(key, index);
    return index;
}

void MeshObject::polygon(int material, std::vector<P3> points, std::vector<UV> uvs, P3 outward)
{
    if (points.size() < 3) return;
    // Missing texture coordinates become (0, 0), which the overload without them relies on.
    uvs.resize(points.size());
    // The reader takes the normal from the first three corners, so test the
    // order with exactly those.
    const P3 n = cross(points[1] - points[0], points[2] - points[0]);
    // Points and coordinates are reversed together so that each corner keeps its own pair. If the
    // first three corners are in line the normal is zero and the given order stands, so callers
    // must start at a real corner.
    if (dot(n, outward) < 0) {
        std::reverse(points.begin(), points.end());
        std::reverse(uvs.begin(), uvs.end());
    }
    MeshSurface surface;
    surface.material = material;
    for (size_t i = 0; i < points.size(); ++i) surface.corners.push_back({vertex(points[i]), uvs[i]});
    surfaces_.push_back(std::move(surface));
}

void MeshObject::polygon(int material, std::vector<P3> points, P3 outward)
{
    polygon(material, std::move(points), {}, outward);
}

// With lo below hi on each axis the faces are already listed outward, and a rotation keeps them
// so. The six faces have 24 corners but share 8 vertices.
void addBox(MeshObject& object, int material, P3 lo, P3 hi, const Placement& at)
{
    const std::vector<UV> whole{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    auto face = [&](P3 a, P3 b, P3 c, P3 d, P3 out) {
        object.polygon(material, {at.point(a), at.point(b), at.point(c), at.point(d)}, whole, at.direction(out));
    };
    const double x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
    face({x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, {-1, 0, 0});
    face({x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {1, 0, 0});
    face({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, {0, -1, 0});
    face({x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {0, 1, 0});
    face({x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {0, 0, -1});
    face({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {0, 0, 1});
}

void addLathe(MeshObject& object, int material, const std::vector<ProfilePoint>& profile, int segments,
              const Placement& at)
{
    // Slice 0 starts at +z and runs towards +x. The last slice asks for j = segments, where the
    // sine is not quite 0; the snapping in vertex closes the seam.
    auto ring = [&](const ProfilePoint& p, int j) {
        const double a = 2.0 * kPi * j / segments;
        return P3{p.r * std::sin(a), p.y, p.r * std::cos(a)};
    };
    // v follows the length of the profile, not its point count. Radii and heights (0, 2.95),
    // (1.15, 2.95), (1.15, 3.6), (0, 3.6) give steps of 1.15, 0.65 and 1.15, so the wall spans v =
    // 0.39 to 0.61.
    double along = 0;
    std::vector<double> vs{0};
    for (size_t i = 1; i < profile.size(); ++i) {
        along += std::hypot(profile[i].r - profile[i - 1].r, profile[i].y - profile[i - 1].y);
        vs.push_back(along);
    }
    for (size_t i = 0; i + 1 < profile.size(); ++i) {
        const ProfilePoint a = profile[i], b = profile[i + 1];
        const double dr = b.r - a.r, dy = b.y - a.y;
        // The heights must match exactly to count as flat. A flat step with both radii above zero
        // is a ring, not a disc, and goes through the slices below.
        const bool flatEnd = dy == 0 && (a.r == 0 || b.r == 0);
        if (flatEnd) {
            const ProfilePoint rim = a.r == 0 ? b : a;
            std::vector<P3> points;
            std::vector<UV> uvs;
            for (int j = 0; j < segments; ++j) {
                const P3 p = ring(rim, j);
                points.push_back(at.point(p));
                uvs.push_back({0.5 + 0.5 * p.x / rim.r, 0.5 + 0.5 * p.z / rim.r});
            }
            // Outward is (dy, -dr) in (radius, height): -dr up or down.
            object.polygon(material, points, uvs, at.direction({0, -dr, 0}));
            continue;
        }
        for (int j = 0; j < segments; ++j) {
            // A slice is one flat facet, so its outward direction is taken at the middle of its
            // angle.
            const double mid = 2.0 * kPi * (j + 0.5) / segments;
            const P3 radial{std::sin(mid), 0, std::cos(mid)};
            const P3 out = radial * dy + P3{0, -dr, 0};
            const double u0 = double(j) / segments, u1 = double(j + 1) / segments;
            const double v0 = vs[i] / along, v1 = vs[i + 1] / along;
            std::vector<P3> points;
            std::vector<UV> uvs;
            // On the axis both ring points coincide, so one corner is used and the face becomes a
            // triangle. Two equal leading corners would give a zero normal and defeat the order
            // test in polygon.
            if (a.r != 0) {
                points.push_back(at.point(ring(a, j)));
                uvs.push_back({u0, v0});
                points.push_back(at.point(ring(a, j + 1)));
                uvs.push_back({u1, v0});
            } else {
                points.push_back(at.point(ring(a, j)));
                uvs.push_back({(u0 + u1) / 2, v0});
            }
            if (b.r != 0) {
                points.push_back(at.point(ring(b, j + 1)));
                uvs.push_back({u1, v1});
                points.push_back(at.point(ring(b, j)));
                uvs.push_back({u0, v1});
            } else {
                points.push_back(at.point(ring(b, j)));
                uvs.push_back({(u0 + u1) / 2, v1});
            }
            object.polygon(material, points, uvs, at.direction(out));
        }
    }
}

void addPrism(MeshObject& object, int material, const std::vector<std::array<double, 2>>& outline, double y0,
              double y1, const Placement& at)
{
    const size_t n = outline.size();
    // The mean of the corners lies inside a convex outline, so the direction from it to an edge's
    // midpoint has a positive part along that edge's outward normal. That is enough for the sign
    // test, whichever way round the outline runs.
    double cx = 0, cz = 0;
    for (const auto& p : outline) {
        cx += p[0] / double(n);
        cz += p[1] / double(n);
    }
    std::vector<P3> bottom, top;
    for (const auto& p : outline) {
        bottom.push_back(at.point({p[0], y0, p[1]}));
        top.push_back(at.point({p[0], y1, p[1]}));
    }
    object.polygon(material, bottom, at.direction({0, -1, 0}));
    object.polygon(material, top, at.direction({0, 1, 0}));
    for (size_t i = 0; i < n; ++i) {
        const auto& a = outline[i];
        const auto& b = outline[(i + 1) % n];
        const P3 out{(a[0] + b[0]) / 2 - cx, 0, (a[1] + b[1]) / 2 - cz};
        object.polygon(material,
                       {at.point({a[0], y0, a[1]}), at.point({b[0], y0, b[1]}), at.point({b[0], y1, b[1]}),
                        at.point({a[0], y1, a[1]})},
                       {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, at.direction(out));
    }
}

// The points a and b must differ and up must not be parallel to the line between them, or a length
// divided by here is zero. halfWidth is measured across up, halfDepth along the part of up square
// to the beam.
void addBeam(MeshObject& object, int material, P3 a, P3 b, double halfWidth, double halfDepth, P3 up)
{
    const P3 axis = b - a;
    const double len = length(axis);
    const P3 y = axis * (1.0 / len);
    P3 x = cross(y, up);
    x = x * (1.0 / length(x));
    const P3 z = cross(x, y);
    // Columns x, y, z are the beam's frame; the placement takes rows.
    Placement at;
    at.rows = {P3{x.x, y.x, z.x}, P3{x.y, y.y, z.y}, P3{x.z, y.z, z.z}};
    // The box starts at height 0 and ends at len, so its end centres land on a and b.
    at.offset = a;
    addBox(object, material, {-halfWidth, 0, -halfDepth}, {halfWidth, len, halfDepth}, at);
}
