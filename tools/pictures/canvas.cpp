/*
 * Basic operations on planes and canvases: edge-safe reads, ramps, blurring, shifting, shrinking
 * and packing into pixel words. Those that produce a picture build a new one and leave their input
 * unchanged. The blur works on its copy in place, first along rows and then along columns, using
 * one line routine with different strides.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>

// Needs at least one pixel, because std::clamp requires a low bound no higher than the high one.
float Plane::clamped(int x, int y) const
{
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    return at(x, y);
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The edges must differ but may fall: for v = 3, edges 2 and 6 give 0.156, edges 6 and 2 give
// 0.844.
float smoothstep(float edge0, float edge1, float v)
{
    float t = clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

namespace {

// Convolves `count` values spaced `stride` apart, reading past either end as
// the end value.
void convolveLine(float* values, int count, int stride, const std::vector<float>& kernel, std::vector<float>& padded)
{
    int radius = int(kernel.size() / 2);
    // The line is copied first because results overwrite it while later windows still need the old
    // values. Four values with radius 2 become v0 v0 v0 v1 v2 v3 v3 v3.
    padded.resize(size_t(count + 2 * radius));
    for (int i = 0; i < count + 2 * radius; ++i)
        padded[size_t(i)] = values[ptrdiff_t(std::clamp(i - radius, 0, count - 1)) * stride];
    for (int i = 0; i < count; ++i) {
        const float* window = padded.data() + i;
        float v = 0;
        for (size_t k = 0; k < kernel.size(); ++k) v += kernel[k] * window[k];
        values[ptrdiff_t(i) * stride] = v;
    }
}

}  // namespace

// Sigma must be above zero. A sigma of 1.5 gives radius 5 and 11 weights.
Plane gaussianBlur(const Plane& plane, float sigma)
{
    int radius = int(std::ceil(sigma * 3.0f));
    std::vector<float> kernel(size_t(2 * radius + 1));
    float sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        float w = std::exp(-0.5f * float(i * i) / (sigma * sigma));
        kernel[size_t(i + radius)] = w;
        sum += w;
    }
    // Scaling the weights to a sum of 1 keeps flat areas at their value despite the cut tails.
    for (float& w : kernel) w /= sum;

    Plane result = plane;
    std::vector<float> padded;
    for (int y = 0; y < result.height; ++y) convolveLine(&result.at(0, y), result.width, 1, kernel, padded);
    for (int x = 0; x < result.width; ++x) convolveLine(&result.at(x, 0), result.height, result.width, kernel, padded);
    return result;
}

Plane shifted(const Plane& plane, int dx, int dy, float fill)
{
    Plane result(plane.width, plane.height, fill);
    for (int y = 0; y < plane.height; ++y) {
        // Positive offsets move the content right and down, so the source lies at the target minus
        // the offset.
        int sy = y - dy;
        if (sy < 0 || sy >= plane.height) continue;
        for (int x = 0; x < plane.width; ++x) {
            int sx = x - dx;
            if (sx >= 0 && sx < plane.width) result.at(x, y) = plane.at(sx, sy);
        }
    }
    return result;
}

Canvas downsample(const Canvas& canvas, int factor)
{
    // Integer division drops leftover columns and rows at the right and bottom: width 1027 by 4
    // gives 256 and ignores three.
    Canvas result(canvas.width / factor, canvas.height / factor);
    float weight = 1.0f / float(factor * factor);
    for (int y = 0; y < result.height; ++y) {
        for (int x = 0; x < result.width; ++x) {
            Rgb sum;
            for (int j = 0; j < factor; ++j)
                for (int i = 0; i < factor; ++i) sum = sum + canvas.at(x * factor + i, y * factor + j);
            result.at(x, y) = sum * weight;
        }
    }
    return result;
}

namespace {

// Clamping first keeps a value from spilling into the neighbouring channel's bits; 0.5 becomes
// 128.
uint32_t toByte(float v) { return uint32_t(std::lround(clamp01(v) * 255.0f)); }

}  // namespace

std::vector<uint32_t> toPixelWords(const Canvas& canvas, bool bottomRowFirst)
{
    std::vector<uint32_t> words;
    words.reserve(canvas.pixels.size());
    for (int row = 0; row < canvas.height; ++row) {
        int y = bottomRowFirst ? canvas.height - 1 - row : row;
        for (int x = 0; x < canvas.width; ++x) {
            Rgb c = canvas.at(x, y);
            // Red sits in the lowest byte: (1, 0.5, 0) packs to 0xff0080ff.
            words.push_back(0xff000000u | (toByte(c.b) << 16) | (toByte(c.g) << 8) | toByte(c.r));
        }
    }
    return words;
}
