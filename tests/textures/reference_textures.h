/*
 * Builds the sky faces and the board picture from one gradient noise function and one colour ramp.
 * For the sky, a pixel becomes a point on a cube face, then on a sphere, and the noise there picks
 * a colour. The board is painted in layers whose order matters: noise background, links, pads, and
 * last a vertical flip. The painters fill images the caller supplies, 256 by 256 for a sky face
 * and 1024 by 1024 for the board. Regrouping the float arithmetic can change the last bits and so
 * a pixel.
 */
#pragma once

// The procedural textures written the plain way, one pixel at a time, step by
// step as the generators are described: the yardstick that the fast painters
// in textures/ (noise.cpp, sky_painting.cpp, board_painting.cpp) must match
// bit for bit. Shared by the tests and the benchmark; nothing here is tuned.

#include <cmath>
#include <cstdint>

#include "base/int_pair_table.h"
#include "base/vec3.h"
#include "base/image.h"

namespace reference {

// The improved-noise permutation, typed in a second time on purpose.
inline const int32_t* noisePermutation()
{
    static const int32_t base[256] = {
        151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,
        142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252,
        219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,
        175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230,
        220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209,
        76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186,
        3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,
        227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,
        221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178,
        185, 112, 104, 218, 246, 97,  228, 251, 34,  242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,
        145, 235, 249, 14,  239, 107, 49,  192, 214, 31,  181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,
        45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,
        215, 61,  156, 180};
    // The table is stored twice in a row so that lookups need no wrapping: an entry plus a masked
    // coordinate is at most 255 + 255 = 510, and the + 1 neighbour is 511, the last index.
    static int32_t p[512];
    static bool made = false;
    if (!made) {
        for (int i = 0; i < 256; ++i) p[i] = p[i + 256] = base[i];
        made = true;
    }
    return p;
}

// The low four bits of the hash pick a gradient, and the result is its dot product with the offset
// from the lattice corner. Entries 12 to 15 repeat 0, 9, 1 and 11, filling sixteen slots from
// twelve directions.
inline float grad(int32_t hash, float x, float y, float z)
{
    static const float gx[16] = {1, -1, 1, -1, 1, -1, 1, -1, 0, 0, 0, 0, 1, 0, -1, 0};
    static const float gy[16] = {1, 1, -1, -1, 0, 0, 0, 0, 1, -1, 1, -1, 1, -1, 1, -1};
    static const float gz[16] = {0, 0, 0, 0, 1, 1, -1, -1, 1, 1, -1, -1, 0, 1, 0, -1};
    int h = hash & 15;
    return gx[h] * x + gy[h] * y + gz[h] * z;
}

// Runs from 0 at t = 0 to 1 at t = 1 with zero slope at both ends, so neighbouring noise cells
// join smoothly.
inline float fade(float t) { return t * t * t * (t * (6.0f * t - 15.0f) + 10.0f); }
inline float lerp(float t, float a, float b) { return a + t * (b - a); }

inline float noise(float x, float y, float z)
{
    const int32_t* P = noisePermutation();
    // The casts cut towards zero, which is the cell's lower corner only for coordinates of 0 or
    // more; both painters keep to that range. The mask makes the lattice repeat every 256 cells.
    int X = static_cast<int>(x) & 255, Y = static_cast<int>(y) & 255, Z = static_cast<int>(z) & 255;
    x -= static_cast<float>(static_cast<int>(x));
    y -= static_cast<float>(static_cast<int>(y));
    z -= static_cast<float>(static_cast<int>(z));
    float u = fade(x), v = fade(y), w = fade(z);
    int A = P[X] + Y, AA = P[A] + Z, AB = P[A + 1] + Z;
    int B = P[X + 1] + Y, BA = P[B] + Z, BB = P[B + 1] + Z;
    return lerp(w,
                lerp(v, lerp(u, grad(P[AA], x, y, z), grad(P[BA], x - 1, y, z)),
                     lerp(u, grad(P[AB], x, y - 1, z), grad(P[BB], x - 1, y - 1, z))),
                lerp(v, lerp(u, grad(P[AA + 1], x, y, z - 1), grad(P[BA + 1], x - 1, y, z - 1)),
                     lerp(u, grad(P[AB + 1], x, y - 1, z - 1), grad(P[BB + 1], x - 1, y - 1, z - 1))));
}

// Byte by byte, dividing with the quotient rounded down.
inline uint32_t blend(uint32_t from, uint32_t to, int32_t t)
{
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        int32_t f = static_cast<int32_t>((from >> (8 * k)) & 255);
        int32_t d = static_cast<int32_t>((to >> (8 * k)) & 255) - f;
        int32_t product = d * t;
        // Plain integer division would cut a negative product towards zero, so falling channels
        // are rounded by hand: -255 * 1 gives -1, not 0. With t from 0 to 255 the step never
        // passes d, so the sum stays within its byte.
        int32_t step = product >= 0 ? product / 256 : -((-product + 255) / 256);
        out |= static_cast<uint32_t>(f + step) << (8 * k);
    }
    return out;
}

// The half places the sample at the pixel's centre: pixel 0 gives -0.99609375 and pixel 255 gives
// 0.99609375, never the cube edge itself.
inline float faceCoordinate(float q) { return (q + 0.5f) * 0.0078125f - 1.0f; }

inline base::Vec3 facePoint(int32_t face, float a, float b)
{
    switch (face) {
    case 0: return {faceCoordinate(a), faceCoordinate(b), -1.0f};
    case 1: return {faceCoordinate(a), faceCoordinate(b), 1.0f};
    case 2: return {-1.0f, faceCoordinate(a), faceCoordinate(b)};
    case 3: return {1.0f, faceCoordinate(a), faceCoordinate(b)};
    case 4: return {faceCoordinate(b), -1.0f, faceCoordinate(a)};
    case 5: return {faceCoordinate(b), 1.0f, faceCoordinate(a)};
    // skyFace must not be given such a face: the origin has length 0 and cannot be normalised.
    default: return {0.0f, 0.0f, 0.0f};
    }
}

inline void skyFace(base::RgbaImage& image, int32_t face)
{
    const float twoOverPi = static_cast<float>(2.0 / 3.14159265358979323846);
    for (int32_t i = 0; i < 256; ++i) {
        for (int32_t j = 0; j < 256; ++j) {
            base::Vec3 p = facePoint(face, static_cast<float>(j), static_cast<float>(i));
            float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
            p = {p.x / length, p.y / length, p.z / length};
            // Moves the unit sphere into 0 to 2 on each axis, so the noise gets coordinates from 0
            // to 8 and no negative ones.
            p = {p.x + 1.0f, p.y + 1.0f, p.z + 1.0f};
            float n = noise(4.0f * p.x, 4.0f * p.y, 4.0f * p.z) * 0.5f + 0.5f;
            // A steep curve around 0.5 pushes most values towards the two end colours. Noise 0
            // gives v = 0.5 and t = 127; noise 0.1 already gives v of about 0.82 and t = 209.
            float v = (std::atan((n - 0.5f) * 32.0f) * twoOverPi + 1.0f) * 0.5f;
            if (v < 0.0f) v = 0.0f;
            if (v > 1.0f) v = 1.0f;
            int32_t t = static_cast<int32_t>(v * 255.0f);
            image.set(i, j, blend(0x008f9e53u, 0x00a8ba72u, t));
        }
    }
}

inline int32_t redByte(uint32_t pixel) { return static_cast<int32_t>(pixel & 255); }

// Writes the candidate only where it is redder than what is there.
inline void brighten(base::RgbaImage& image, int32_t r, int32_t c, uint32_t candidate)
{
    // On a tie the pixel already there stays, so link order can still decide the other channels.
    if (redByte(candidate) > redByte(image.at(r, c))) image.set(r, c, candidate);
}

inline void board(base::RgbaImage& image, const base::IntPairTable& pads, const base::IntPairTable& points, const base::IntPairTable& links)
{
    // The shape itself and one copy a full width away on each side make the picture tile; there
    // are no diagonal copies. Nothing is clipped here, so at and set are also handed positions
    // outside the image.
    const int32_t offsets[5][2] = {{0, 0}, {-1024, 0}, {1024, 0}, {0, -1024}, {0, 1024}};
    for (int32_t r = 0; r < 1024; ++r) {
        for (int32_t c = 0; c < 1024; ++c) {
            float n = noise(0.123f * static_cast<float>(r), 0.123f * static_cast<float>(c), 0.0f);
            float a = 1.5f * std::fabs(n);
            if (a > 1.0f) a = 1.0f;
            // The 16th power leaves only the strongest noise visible: a = 0.9 gives t = 47, a =
            // 0.5 gives 0.
            float a2 = a * a, a4 = a2 * a2, a8 = a4 * a4, a16 = a8 * a8;
            image.set(r, c, blend(0xff4a762fu, 0xffc8e6b5u, static_cast<int32_t>(255.0f * a16)));
        }
    }
    for (int32_t link = 0; link < links.count; ++link) {
        int32_t i1 = links.first(link), i2 = links.second(link);
        if (i1 < 0 || i1 >= points.count || i2 < 0 || i2 >= points.count) continue;
        for (const auto& offset : offsets) {
            int32_t r1 = 2 * points.first(i1) + offset[0], c1 = 2 * points.second(i1) - 600 + offset[1];
            int32_t r2 = 2 * points.first(i2) + offset[0], c2 = 2 * points.second(i2) - 600 + offset[1];
            // The band is measured in double precision: the terms that cancel
            // in k are then exact, so k is the true squared distance.
            double Dr = r1 - r2, Dc = c1 - c2, L2 = Dr * Dr + Dc * Dc;
            double midR = (r1 + r2) / 2.0, midC = (c1 + c2) / 2.0;
            // A margin of 7 is enough: at distance 8 the trace's red has fallen to 0x2f, the
            // lowest background red, and brighten would reject it.
            int32_t rLow = (r1 < r2 ? r1 : r2) - 7, rHigh = (r1 > r2 ? r1 : r2) + 7;
            int32_t cLow = (c1 < c2 ? c1 : c2) - 7, cHigh = (c1 > c2 ? c1 : c2) + 7;
            for (int32_t r = rLow; r <= rHigh; ++r) {
                for (int32_t c = cLow; c <= cHigh; ++c) {
                    // Discs around both ends round off the trace and fill the joints between
                    // links.
                    const int32_t ends[2][2] = {{r2, c2}, {r1, c1}};
                    for (const auto& end : ends) {
                        float q = static_cast<float>((r - end[0]) * (r - end[0]) + (c - end[1]) * (c - end[1])) / 64.0f;
                        if (q * q < 1.0f)
                            brighten(image, r, c,
                                     blend(0x006f9e8cu, 0xff4a762fu, static_cast<int32_t>(q * q * 255.0f)));
                    }
                    double proj = (r - midR) * Dr + (c - midC) * Dc;
                    // True when the pixel's foot on the line lies between the two ends, that is,
                    // at most half the link's length from its middle.
                    if (proj * proj <= L2 * L2 / 4.0) {
                        // k is the squared distance from the line times L2. Four rows off a link
                        // with L2 = 9604, k is 153664, which divides to 16; then q = 0.25 and t =
                        // 15.
                        double k = ((r - midR) * (r - midR) + (c - midC) * (c - midC)) * L2 - proj * proj;
                        // Also keeps a link with coinciding ends from dividing by zero. There k
                        // stays 0, so its whole 15 by 15 box gets the full trace colour.
                        if (k * L2 > k) k = k / L2;
                        double q = k / 64.0;
                        if (q * q <= 1.0)
                            brighten(image, r, c,
                                     blend(0x006f9e8cu, 0xff4a762fu, static_cast<int32_t>(q * q * 255.0)));
                    }
                }
            }
        }
    }
    // Pads overwrite with set, so they must follow the links: a black hole has red 0 and would
    // never win in brighten. Where pads overlap, the later one wins.
    for (int32_t pad = 0; pad < pads.count; ++pad) {
        for (const auto& offset : offsets) {
            int32_t R = 2 * pads.first(pad) + offset[0], C = 2 * pads.second(pad) - 600 + offset[1];
            for (int32_t r = R - 23; r <= R + 23; ++r) {
                for (int32_t c = C - 23; c <= C + 23; ++c) {
                    // This is the squared distance over 576, so a pad reaches 24 pixels out. The
                    // hole ends where q * q is 0.015, at about 8.4 pixels; at 9 pixels q * q is
                    // 0.0198 and t = 1 in the ring.
                    float q = static_cast<float>((R - r) * (R - r) + (C - c) * (C - c)) * 0.11111111f * 0.015625f;
                    if (q * q > 1.0f) continue;
                    if (q * q < 0.015f)
                        image.set(r, c, blend(0xff000000u, 0x006f9e8cu, static_cast<int32_t>(q * q * 66.66667f * 255.0f)));
                    else
                        image.set(r, c, blend(0x006f9e8cu, 0xff4a762fu,
                                              static_cast<int32_t>((q * q - 0.015f) * 1.0152284f * 255.0f)));
                }
            }
        }
    }
    // Stops at half the height because each step swaps two rows; going on to 1024 would undo the
    // flip.
    for (int32_t u = 0; u < 512; ++u) {
        for (int32_t c = 0; c < 1024; ++c) {
            uint32_t top = image.at(u, c);
            image.set(u, c, image.at(1023 - u, c));
            image.set(1023 - u, c, top);
        }
    }
}

}  // namespace reference
