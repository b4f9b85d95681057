#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Working surfaces of the picture generator. Everything is painted upright
// (row 0 is the top row as the picture is seen) in linear floating point and
// turned into pixel words only at the end.

struct Rgb {
    float r = 0, g = 0, b = 0;
};

inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator*(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }
inline Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline Rgb mix(Rgb a, Rgb b, float t) { return a * (1.0f - t) + b * t; }
// A colour given as 8-bit sRGB-ish values, kept as 0..1 floats.
inline Rgb rgb8(int r, int g, int b) { return {float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f}; }

// One float per pixel: coverage, distance or height.
struct Plane {
    int width = 0, height = 0;
    std::vector<float> values;

    Plane() = default;
    Plane(int w, int h, float fill = 0.0f) : width(w), height(h), values(size_t(w) * size_t(h), fill) {}
    float& at(int x, int y) { return values[size_t(y) * size_t(width) + size_t(x)]; }
    float at(int x, int y) const { return values[size_t(y) * size_t(width) + size_t(x)]; }
    // Reads outside the plane give the nearest edge value.
    float clamped(int x, int y) const;
};

struct Canvas {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;

    Canvas() = default;
    Canvas(int w, int h, Rgb fill = {}) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
    Rgb& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    Rgb at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

float clamp01(float v);
float smoothstep(float edge0, float edge1, float v);

// Separable Gaussian blur; the kernel is cut at three sigmas, so a plane that
// is zero far from its content stays exactly zero there.
Plane gaussianBlur(const Plane& plane, float sigma);
// Moves the content by whole pixels; uncovered pixels take fill.
Plane shifted(const Plane& plane, int dx, int dy, float fill = 0.0f);
// Averages factor × factor blocks (box filter) into a smaller canvas.
Canvas downsample(const Canvas& canvas, int factor);

// Opaque pixel words 0xAABBGGRR, rounded from 0..1 values. bottomRowFirst
// stores the upright picture's bottom row as row 0.
std::vector<uint32_t> toPixelWords(const Canvas& canvas, bool bottomRowFirst);
