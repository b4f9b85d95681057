#pragma once

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/float_lanes.h"
#include "textures/procedural_textures.h"

namespace textures {

// The pieces the sky and the board are painted with: the improved noise, one
// point at a time and four at a time, the colour ramps, and the share-out of
// rows among threads.
//
// Both generators run before the first frame, so they are written for speed,
// but every pixel must come out exactly as the plain per-pixel recipe gives
// it (tests/textures/reference_textures.h holds that recipe and the tests
// compare every pixel). The rules that keep them exact:
// - floating-point expressions are evaluated in the same order, with the same
//   types, as the recipe; nothing is reassociated or fused;
// - where the recipe's arithmetic is exact (integer-valued floats), integers
//   stand in for it;
// - anything that depends on one small integer only becomes a table built
//   with the recipe's own expression;
// - rows are shared out among threads, and each pixel sees the same writes in
//   the same order as on one thread.
namespace painting {

// The published permutation of the improved-noise reference.
inline constexpr int32_t permutationBase[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

// Entries i and i + 256 both hold element i, so corner hashes never wrap.
struct NoisePermutation {
    int32_t p[512];
};

inline NoisePermutation makeNoisePermutation()
{
    NoisePermutation permutation{};
    for (int i = 0; i < 256; ++i) permutation.p[i] = permutation.p[i + 256] = permutationBase[i];
    return permutation;
}

// The sixteen gradients, selected by hash & 15, as three columns.
inline constexpr float gradientX[16] = {1, -1, 1, -1, 1, -1, 1, -1, 0, 0, 0, 0, 1, 0, -1, 0};
inline constexpr float gradientY[16] = {1, 1, -1, -1, 0, 0, 0, 0, 1, -1, 1, -1, 1, -1, 1, -1};
inline constexpr float gradientZ[16] = {0, 0, 0, 0, 1, 1, -1, -1, 1, 1, -1, -1, 0, 1, 0, -1};

inline float fade(float t) { return t * t * t * (t * (6.0f * t - 15.0f) + 10.0f); }
inline float lerp(float t, float a, float b) { return a + t * (b - a); }

inline float gradient(int32_t hash, float x, float y, float z)
{
    int32_t h = hash & 15;
    return gradientX[h] * x + gradientY[h] * y + gradientZ[h] * z;
}

inline float noise3(const NoisePermutation& permutation, float x, float y, float z)
{
    const int32_t* P = permutation.p;
    int32_t ix = static_cast<int32_t>(x), iy = static_cast<int32_t>(y), iz = static_cast<int32_t>(z);
    int32_t X = ix & 255, Y = iy & 255, Z = iz & 255;
    x -= static_cast<float>(ix);
    y -= static_cast<float>(iy);
    z -= static_cast<float>(iz);
    float u = fade(x), v = fade(y), w = fade(z);
    int32_t A = P[X] + Y, AA = P[A] + Z, AB = P[A + 1] + Z;
    int32_t B = P[X + 1] + Y, BA = P[B] + Z, BB = P[B + 1] + Z;
    return lerp(w,
                lerp(v, lerp(u, gradient(P[AA], x, y, z), gradient(P[BA], x - 1, y, z)),
                     lerp(u, gradient(P[AB], x, y - 1, z), gradient(P[BB], x - 1, y - 1, z))),
                lerp(v, lerp(u, gradient(P[AA + 1], x, y, z - 1), gradient(P[BA + 1], x - 1, y, z - 1)),
                     lerp(u, gradient(P[AB + 1], x, y - 1, z - 1), gradient(P[BB + 1], x - 1, y - 1, z - 1))));
}

// The gradients at the eight corners of one noise cell, in the order the
// noise blends them: AA, BA, AB, BB, then the same four one step up in z.
struct CellGradients {
    float x[8], y[8], z[8];
};

inline CellGradients cellGradients(const NoisePermutation& permutation, int32_t X, int32_t Y, int32_t Z)
{
    const int32_t* P = permutation.p;
    int32_t A = P[X] + Y, AA = P[A] + Z, AB = P[A + 1] + Z;
    int32_t B = P[X + 1] + Y, BA = P[B] + Z, BB = P[B + 1] + Z;
    const int32_t hashes[8] = {P[AA], P[BA], P[AB], P[BB], P[AA + 1], P[BA + 1], P[AB + 1], P[BB + 1]};
    CellGradients g{};
    for (int k = 0; k < 8; ++k) {
        int32_t h = hashes[k] & 15;
        g.x[k] = gradientX[h];
        g.y[k] = gradientY[h];
        g.z[k] = gradientZ[h];
    }
    return g;
}

inline base::Float4 fade4(base::Float4 t) { return t * t * t * (t * (base::splat4(6.0f) * t - base::splat4(15.0f)) + base::splat4(10.0f)); }
inline base::Float4 lerp4(base::Float4 t, base::Float4 a, base::Float4 b) { return a + t * (b - a); }

inline base::Float4 gradient4(const CellGradients& g, int k, base::Float4 x, base::Float4 y, base::Float4 z)
{
    return base::splat4(g.x[k]) * x + base::splat4(g.y[k]) * y + base::splat4(g.z[k]) * z;
}

// noise3 for four points of one cell, given their offsets inside it: the
// same operations in the same order, four at a time.
inline base::Float4 cellNoise4(const CellGradients& g, base::Float4 x, base::Float4 y, base::Float4 z)
{
    const base::Float4 one = base::splat4(1.0f);
    base::Float4 x1 = x - one, y1 = y - one, z1 = z - one;
    base::Float4 u = fade4(x), v = fade4(y), w = fade4(z);
    return lerp4(w,
                 lerp4(v, lerp4(u, gradient4(g, 0, x, y, z), gradient4(g, 1, x1, y, z)),
                       lerp4(u, gradient4(g, 2, x, y1, z), gradient4(g, 3, x1, y1, z))),
                 lerp4(v, lerp4(u, gradient4(g, 4, x, y, z1), gradient4(g, 5, x1, y, z1)),
                       lerp4(u, gradient4(g, 6, x, y1, z1), gradient4(g, 7, x1, y1, z1))));
}

// A 256-step colour ramp, entry t holding blendColor(from, to, t).
struct ColorRamp {
    uint32_t color[256];
};

inline ColorRamp makeRamp(uint32_t from, uint32_t to)
{
    ColorRamp ramp{};
    for (int32_t t = 0; t < 256; ++t) ramp.color[t] = blendColor(from, to, t);
    return ramp;
}

// Runs work(firstRow, endRow) over [0, rows) in bands, one thread per band.
// Every band sees the same inputs, so the result does not depend on how the
// rows are shared out; a thread that cannot be started leaves its band to
// the calling thread.
template <typename Work>
inline void forEachRowBand(int32_t rows, int32_t minimumBand, const Work& work)
{
    int32_t threads = static_cast<int32_t>(std::thread::hardware_concurrency());
    threads = std::clamp(threads, 1, 16);
    threads = std::min(threads, std::max(1, rows / std::max(1, minimumBand)));
    if (threads <= 1) {
        work(0, rows);
        return;
    }
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<size_t>(threads - 1));
    std::vector<std::pair<int32_t, int32_t>> leftOver;
    int32_t band = (rows + threads - 1) / threads;
    for (int32_t first = band; first < rows; first += band) {
        int32_t end = std::min(rows, first + band);
        try {
            helpers.emplace_back([&work, first, end] { work(first, end); });
        } catch (const std::system_error&) {
            leftOver.emplace_back(first, end);
        }
    }
    work(0, std::min(rows, band));
    for (const auto& range : leftOver) work(range.first, range.second);
    for (auto& helper : helpers) helper.join();
}

}  // namespace painting

}  // namespace textures
