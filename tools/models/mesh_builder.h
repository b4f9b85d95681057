#pragma once

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

// A small polygon builder for the model generator: objects made of convex
// polygons whose corners are ordered so that the face normal (from the
// first three corners) points out of the solid, as the model reader expects.

struct P3 {
    double x = 0, y = 0, z = 0;
};
inline P3 operator+(P3 a, P3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline P3 operator-(P3 a, P3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline P3 operator*(P3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(P3 a, P3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline P3 cross(P3 a, P3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double length(P3 a) { return std::sqrt(dot(a, a)); }

struct UV {
    double u = 0, v = 0;
};

struct MeshCorner {
    int vertex = 0;
    UV uv;
};

struct MeshSurface {
    int material = 0;
    std::vector<MeshCorner> corners;
};

// A rigid placement: rotation (rows of a 3 x 3 matrix) then translation.
struct Placement {
    std::array<P3, 3> rows{P3{1, 0, 0}, P3{0, 1, 0}, P3{0, 0, 1}};
    P3 offset;

    P3 direction(P3 d) const { return {dot(rows[0], d), dot(rows[1], d), dot(rows[2], d)}; }
    P3 point(P3 p) const { return direction(p) + offset; }
};

Placement placeAt(P3 offset);
// Rotation by `degrees` about the x, y or z axis (right-handed), then offset.
Placement turnedAboutX(double degrees, P3 offset = {});
Placement turnedAboutY(double degrees, P3 offset = {});
Placement turnedAboutZ(double degrees, P3 offset = {});

class MeshObject {
public:
    MeshObject(std::string name, std::string texture = {}) : name_(std::move(name)), texture_(std::move(texture)) {}

    // Vertices are shared by exact position, so touching faces of one part
    // share their corners and the reader can smooth across them.
    int vertex(P3 p);
    // Adds a convex polygon; the corner order is reversed when needed so that
    // the face normal points along `outward`.
    void polygon(int material, std::vector<P3> points, std::vector<UV> uvs, P3 outward);
    void polygon(int material, std::vector<P3> points, P3 outward);

    const std::string& name() const { return name_; }
    const std::string& texture() const { return texture_; }
    const std::vector<P3>& vertices() const { return vertices_; }
    const std::vector<MeshSurface>& surfaces() const { return surfaces_; }

private:
    std::string name_;
    std::string texture_;
    std::vector<P3> vertices_;
    std::vector<MeshSurface> surfaces_;
    std::map<std::array<double, 3>, int> index_;
};

// An axis-aligned box from lo to hi in the part's own frame; each face gets
// the whole texture (0..1 both ways).
void addBox(MeshObject& object, int material, P3 lo, P3 hi, const Placement& at = {});

// A solid of revolution about the part's y axis. The profile runs from the
// axis at the bottom, up the outside, back to the axis at the top, as
// (radius, height) pairs; `segments` slices around. Flat ends become one
// polygon each. u runs around, v along the profile.
struct ProfilePoint {
    double r = 0, y = 0;
};
void addLathe(MeshObject& object, int material, const std::vector<ProfilePoint>& profile, int segments,
              const Placement& at = {});

// A prism: the convex polygon `outline` (x, z pairs, any order around)
// extruded from y0 to y1 in the part's frame.
void addPrism(MeshObject& object, int material, const std::vector<std::array<double, 2>>& outline, double y0,
              double y1, const Placement& at = {});

// A straight beam of square cross-section `half` from a to b (a box turned
// to lie along a-b); `up` picks the roll of its faces.
void addBeam(MeshObject& object, int material, P3 a, P3 b, double halfWidth, double halfDepth, P3 up);
