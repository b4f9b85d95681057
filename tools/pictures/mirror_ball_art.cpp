#include "mirror_ball_art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "textures/builtin_pictures.h"

namespace {

struct Vec {
    float x = 0, y = 0, z = 0;
};

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(Vec a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec normalize(Vec a) { return a * (1.0f / std::sqrt(dot(a, a))); }

// A repeatable value in [0, 1) for a pair of integers.
float hash01(int32_t a, int32_t b)
{
    uint32_t h = uint32_t(a) * 0x8da6b343u ^ uint32_t(b) * 0xd8163841u;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return float(h >> 8) / 16777216.0f;
}

float inRange(float v, float low, float high) { return v >= low && v <= high ? 1.0f : 0.0f; }

// The room around the ball, in the viewer's frame: x to the right, y up, the
// viewer on +z looking towards −z. Distances in metres.
constexpr float roomLeft = -5.0f, roomRight = 5.0f;
constexpr float roomFloor = -1.4f, roomCeiling = 2.6f;
constexpr float roomBack = -6.0f, roomFront = 4.0f;

// Light falls off towards the corners where walls, floor and ceiling meet.
float cornerShade(Vec p)
{
    float toWall = std::min({p.x - roomLeft, roomRight - p.x, p.z - roomBack, roomFront - p.z});
    float toFlat = std::min(p.y - roomFloor, roomCeiling - p.y);
    return (0.6f + 0.4f * std::min(1.0f, toWall / 0.8f)) * (0.7f + 0.3f * std::min(1.0f, toFlat / 0.8f));
}

// What one sees through a window at height fraction v (0 bottom, 1 top):
// a bright sky over a band of distant trees.
Rgb outside(float u, float v)
{
    float treeLine = 0.28f + 0.06f * std::sin(u * 17.0f) + 0.04f * std::sin(u * 41.0f + 1.3f);
    if (v < treeLine) return Rgb{0.55f, 0.85f, 0.45f} * (0.9f + 0.6f * v);
    float sky = (v - treeLine) / (1.0f - treeLine);
    return mix(Rgb{3.4f, 3.5f, 3.4f}, Rgb{2.2f, 2.6f, 3.2f}, sky);
}

// A window of the frame [u0, u1] × [v0, v1] on a wall (u along the wall,
// v up): glass with a painted frame and a cross of glazing bars. Returns
// false outside it.
bool window(float u, float v, float u0, float u1, float v0, float v1, Rgb& colour)
{
    if (u < u0 || u > u1 || v < v0 || v > v1) return false;
    const float frame = 0.07f, bar = 0.035f;
    float um = 0.5f * (u0 + u1), vm = v0 + 0.62f * (v1 - v0);
    bool onFrame = u < u0 + frame || u > u1 - frame || v < v0 + frame || v > v1 - frame;
    bool onBar = std::fabs(u - um) < bar || std::fabs(v - vm) < bar;
    if (onFrame || onBar)
        colour = Rgb{0.85f, 0.85f, 0.82f} * 0.9f;
    else
        colour = outside((u - u0) / (u1 - u0) + u0 * 0.13f, (v - v0) / (v1 - v0));
    return true;
}

Rgb wallPaint(Vec p) { return Rgb{0.80f, 0.77f, 0.70f} * (0.55f + 0.25f * (p.y - roomFloor) / (roomCeiling - roomFloor)); }

Rgb leftWall(Vec p)
{
    Rgb c;
    const float starts[] = {-5.2f, -2.9f, -0.6f, 1.7f};
    for (float z0 : starts)
        if (window(p.z, p.y, z0, z0 + 1.5f, -0.55f, 2.15f, c)) return c;
    return wallPaint(p) * cornerShade(p);
}

Rgb backWall(Vec p)
{
    Rgb c;
    if (window(p.x, p.y, -3.6f, -1.2f, -0.4f, 2.1f, c)) return c;
    if (window(p.x, p.y, 1.2f, 3.6f, -0.4f, 2.1f, c)) return c;
    return wallPaint(p) * cornerShade(p);
}

Rgb rightWall(Vec p)
{
    // A dark wooden door, and a painting of a few coloured fields.
    if (inRange(p.z, 0.4f, 1.5f) * inRange(p.y, roomFloor, 0.9f) > 0) {
        bool panel = std::fabs(p.z - 0.95f) > 0.42f || p.y > 0.82f;
        return Rgb{0.28f, 0.17f, 0.10f} * (panel ? 0.7f : 1.0f);
    }
    if (inRange(p.z, -3.4f, -1.2f) * inRange(p.y, 0.1f, 1.5f) > 0) {
        if (p.z < -3.32f || p.z > -1.28f || p.y < 0.18f || p.y > 1.42f) return Rgb{0.55f, 0.42f, 0.18f};
        if (p.z < -2.5f) return p.y > 0.9f ? Rgb{0.75f, 0.22f, 0.12f} : Rgb{0.95f, 0.75f, 0.25f};
        return p.y > 0.6f ? Rgb{0.15f, 0.30f, 0.60f} : Rgb{0.85f, 0.85f, 0.80f};
    }
    return wallPaint(p) * cornerShade(p);
}

Rgb frontWall(Vec p)
{
    // A shelf with books behind the viewer.
    if (inRange(p.x, -3.8f, -1.0f) * inRange(p.y, -1.4f, 1.2f) > 0) {
        float shelf = std::fmod(p.y + 1.4f, 0.65f);
        if (shelf < 0.05f) return Rgb{0.35f, 0.24f, 0.14f};
        float book = hash01(int32_t(std::floor(p.x * 14.0f)), int32_t(std::floor((p.y + 1.4f) / 0.65f)));
        if (shelf > 0.12f + 0.35f * book) return Rgb{0.12f, 0.10f, 0.08f};
        return mix(Rgb{0.50f, 0.15f, 0.10f}, Rgb{0.15f, 0.25f, 0.45f}, book) * (0.6f + 0.6f * book);
    }
    return wallPaint(p) * cornerShade(p);
}

Rgb floorColour(Vec p)
{
    // Parquet planks 0.3 wide running away from the viewer, each row of
    // planks staggered, with dark joints.
    float across = (p.x - roomLeft) / 0.3f;
    int32_t plank = int32_t(std::floor(across));
    float along = (p.z - roomBack) / 1.8f + hash01(plank, 7);
    int32_t piece = int32_t(std::floor(along));
    float grain = hash01(plank, piece);
    Rgb wood = mix(Rgb{0.46f, 0.29f, 0.15f}, Rgb{0.36f, 0.21f, 0.11f}, grain);
    float fx = across - float(plank), fz = along - float(piece);
    if (fx < 0.04f || fz < 0.015f) wood = wood * 0.45f;
    float light = 0.7f * cornerShade(p);
    // Sunlight through the left windows lies on the floor as bright patches.
    const float starts[] = {-5.2f, -2.9f, -0.6f, 1.7f};
    for (float z0 : starts) {
        float zShift = z0 + 0.4f * (p.x - roomLeft);
        if (p.x < roomLeft + 3.2f && p.z > zShift + 0.15f && p.z < zShift + 1.35f)
            light += 1.5f * (1.0f - (p.x - roomLeft) / 3.2f);
    }
    return wood * light;
}

Rgb ceilingColour(Vec p)
{
    // Three rows of three light panels.
    for (int i = -1; i <= 1; ++i) {
        for (int j = 0; j < 3; ++j) {
            float cx = 2.6f * float(i), cz = -4.0f + 3.0f * float(j);
            float dx = std::fabs(p.x - cx), dz = std::fabs(p.z - cz);
            if (dx < 0.75f && dz < 0.32f) {
                if (dx > 0.70f || dz > 0.27f) return Rgb{0.5f, 0.5f, 0.5f};
                return Rgb{9.0f, 9.0f, 8.5f};
            }
        }
    }
    return Rgb{0.78f, 0.78f, 0.76f} * (0.45f * cornerShade(p));
}

// The photographer stands behind the camera on the viewer's side: a dark
// figure, lit a little from above.
bool photographer(Vec origin, Vec dir, float& distance, Rgb& colour)
{
    struct Blob {
        Vec centre, radii;
        Rgb colour;
    };
    const Blob blobs[] = {
        {{0.10f, -0.55f, 3.5f}, {0.24f, 0.85f, 0.18f}, {0.10f, 0.11f, 0.15f}},   // body
        {{0.10f, 0.22f, 3.5f}, {0.30f, 0.14f, 0.17f}, {0.10f, 0.11f, 0.15f}},    // shoulders
        {{0.10f, 0.50f, 3.5f}, {0.11f, 0.14f, 0.12f}, {0.34f, 0.24f, 0.18f}},    // head
        {{0.10f, 0.47f, 3.33f}, {0.10f, 0.065f, 0.06f}, {0.03f, 0.03f, 0.03f}},  // camera
    };
    bool hit = false;
    for (const Blob& blob : blobs) {
        // Ray against an ellipsoid: scale space so it becomes a unit sphere.
        Vec o{(origin.x - blob.centre.x) / blob.radii.x, (origin.y - blob.centre.y) / blob.radii.y,
              (origin.z - blob.centre.z) / blob.radii.z};
        Vec d{dir.x / blob.radii.x, dir.y / blob.radii.y, dir.z / blob.radii.z};
        float a = dot(d, d), b = dot(o, d), c = dot(o, o) - 1.0f;
        float disc = b * b - a * c;
        if (disc < 0) continue;
        float t = (-b - std::sqrt(disc)) / a;
        if (t <= 0 || t >= distance) continue;
        Vec q = o + d * t;
        Vec n = normalize({q.x / blob.radii.x, q.y / blob.radii.y, q.z / blob.radii.z});
        distance = t;
        colour = blob.colour * (0.35f + 0.65f * std::max(0.0f, n.y * 0.8f - n.z * 0.3f));
        hit = true;
    }
    return hit;
}

Rgb traceRoom(Vec origin, Vec dir)
{
    auto exit = [](float o, float d, float low, float high) {
        if (d > 1e-6f) return (high - o) / d;
        if (d < -1e-6f) return (low - o) / d;
        return 1e30f;
    };
    float tx = exit(origin.x, dir.x, roomLeft, roomRight);
    float ty = exit(origin.y, dir.y, roomFloor, roomCeiling);
    float tz = exit(origin.z, dir.z, roomBack, roomFront);
    float t = std::min({tx, ty, tz});
    Rgb figure;
    float figureDistance = t;
    if (photographer(origin, dir, figureDistance, figure)) return figure;
    Vec p = origin + dir * t;
    if (t == ty) return dir.y < 0 ? floorColour(p) : ceilingColour(p);
    if (t == tx) return dir.x < 0 ? leftWall(p) : rightWall(p);
    return dir.z < 0 ? backWall(p) : frontWall(p);
}

constexpr float ballRadius = 0.25f;

// Light that the ball at normal n sends to the viewer: the reflected room,
// weighted like polished chrome (more mirror-like at grazing angles).
Rgb ballLight(Vec n)
{
    Vec view{0, 0, -1};
    Vec reflected = view - n * (2.0f * dot(view, n));
    Rgb room = traceRoom(n * ballRadius, reflected);
    float cosine = std::max(0.0f, n.z);
    float fresnel = 0.68f + 0.22f * std::pow(1.0f - cosine, 5.0f);
    return room * Rgb{0.95f, 0.96f, 1.0f} * fresnel;
}

Rgb backdrop(float sx, float sy)
{
    // Dark cloth behind the ball, a little lighter towards the top.
    return mix(Rgb{0.05f, 0.07f, 0.06f}, Rgb{0.12f, 0.15f, 0.12f}, clamp01(0.5f + 0.5f * sy)) *
           (1.0f - 0.2f * (sx * sx));
}

// Film response: a soft shoulder for the bright windows and lamps, the
// green cast of the print, and a touch of grain.
Rgb develop(Rgb c, int x, int y)
{
    Rgb tinted = c * Rgb{0.66f, 1.0f, 0.70f} + Rgb{0.0f, 0.015f, 0.005f};
    auto curve = [](float v) { return std::pow(1.0f - std::exp(-1.35f * v), 1.0f / 1.6f); };
    float grain = (hash01(x, y) - 0.5f) * 0.025f;
    return Rgb{curve(tinted.r) + grain, curve(tinted.g) + grain, curve(tinted.b) + grain};
}

}  // namespace

Canvas paintMirrorBall()
{
    const int size = textures::mirrorBallColumns;
    const int samples = 5;
    Canvas canvas(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Rgb sum;
            for (int j = 0; j < samples; ++j) {
                for (int i = 0; i < samples; ++i) {
                    // Picture x, y (y down) to the ball's normal (y up).
                    float sx = (float(x) + (float(i) + 0.5f) / samples) / float(size) * 2.0f - 1.0f;
                    float sy = 1.0f - (float(y) + (float(j) + 0.5f) / samples) / float(size) * 2.0f;
                    float r2 = sx * sx + sy * sy;
                    if (r2 >= 1.0f) {
                        sum = sum + backdrop(sx, sy);
                        continue;
                    }
                    sum = sum + ballLight(Vec{sx, sy, std::sqrt(1.0f - r2)});
                }
            }
            canvas.at(x, y) = develop(sum * (1.0f / float(samples * samples)), x, y);
        }
    }
    return canvas;
}
