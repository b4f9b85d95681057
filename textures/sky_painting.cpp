#include "textures/procedural_textures.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "textures/texture_painting.h"

namespace textures {

using namespace painting;

namespace {

constexpr uint32_t skyFrom = 0x008f9e53u;
constexpr uint32_t skyTo = 0x00a8ba72u;
constexpr int32_t skySize = 256;

inline float faceCoordinate(float q) { return (q + 0.5f) * 0.0078125f - 1.0f; }

// Ramp index of a sky pixel from s = (n - 0.5) * 32, n being its noise mapped
// to 0...1: the steep arctangent makes broad light and dark patches with
// short transitions.
inline int32_t skyIndexOfArgument(float s)
{
    const float twoOverPi = static_cast<float>(2.0 / 3.14159265358979323846);
    float v = (std::atan(s) * twoOverPi + 1.0f) * 0.5f;
    v = std::clamp(v, 0.0f, 1.0f);
    return static_cast<int32_t>(v * 255.0f);
}

inline float skyArgument(float noise)
{
    float n = noise * 0.5f + 0.5f;
    return (n - 0.5f) * 32.0f;
}

// skyIndexOfArgument without the arctangent. The index is a step function
// of s; the table cuts -17...17 (all the noise can reach) into small cells
// and holds the index of every cell that no step comes near. The steps lie
// where the exact value 255 (atan(s) 2/pi + 1) / 2 is a whole number k; a
// cell is left to the arctangent when it comes within 0.001 of one (the
// single-precision pipeline is off by less than 0.0001, so elsewhere it
// gives the same index as the exact value).
struct SkyIndexTable {
    static constexpr float low = -17.0f;
    static constexpr int32_t cells = 1 << 16;
    static constexpr float scale = static_cast<float>(cells) / 34.0f;
    int16_t index[cells];   // -1: near a step, work it out

    SkyIndexTable()
    {
        const double pi = 3.14159265358979323846, margin = 0.001;
        // The exact value crosses k at s = tan((2k / 255 - 1) pi / 2).
        auto crossing = [&](double k) { return std::tan((2.0 * k / 255.0 - 1.0) * pi / 2.0); };
        auto cellOf = [](double s) { return (s - static_cast<double>(low)) * static_cast<double>(scale); };
        double steps[256];
        for (int32_t k = 1; k <= 255; ++k) steps[k] = crossing(k);
        int32_t k = 1;   // the first step not yet passed
        for (int32_t c = 0; c < cells; ++c) {
            double middle = static_cast<double>(low) + (c + 0.5) / static_cast<double>(scale);
            while (k <= 255 && steps[k] < middle) ++k;
            index[c] = static_cast<int16_t>(k - 1);
        }
        for (int32_t step = 1; step <= 255; ++step) {
            double first = std::floor(cellOf(crossing(step - margin)) - 0.25);
            double last = std::floor(cellOf(crossing(step + margin)) + 0.25);
            if (last < 0.0 || first >= cells) continue;
            int32_t c = static_cast<int32_t>(std::max(first, 0.0));
            int32_t stop = static_cast<int32_t>(std::min(last, cells - 1.0));
            for (; c <= stop; ++c) index[c] = -1;
        }
    }

    int32_t operator()(float s) const
    {
        float cell = (s - low) * scale;
        if (cell >= 0.0f && cell < static_cast<float>(cells)) {
            int32_t known = index[static_cast<int32_t>(cell)];
            if (known >= 0) return known;
        }
        return skyIndexOfArgument(s);
    }
};

struct SkyTables {
    NoisePermutation permutation;
    ColorRamp ramp;
    SkyIndexTable index;
    float coordinate[skySize];   // faceCoordinate of every pixel index

    SkyTables() : permutation(makeNoisePermutation()), ramp(makeRamp(skyFrom, skyTo))
    {
        for (int32_t q = 0; q < skySize; ++q) coordinate[q] = faceCoordinate(static_cast<float>(q));
    }
};

// Row i of sky face `face`, four pixels at a time. A pixel's direction
// p = cubeFacePoint(face, j, i) is normalised, moved into 0...2 and scaled
// by 4 for the noise; the noise is then worked out for each run of pixels
// that share a noise cell, with that cell's gradients.
void paintSkyRow(uint32_t* row, int32_t face, int32_t i, const SkyTables& tables)
{
    constexpr int32_t padded = skySize + 4;   // room for the last group's spare lanes
    float input[3][padded] = {};
    int32_t cell[3][padded] = {};
    float noise[padded];
    const base::Float4 one = base::splat4(1.0f), four = base::splat4(4.0f), si = base::splat4(tables.coordinate[i]);
    for (int32_t j = 0; j < skySize; j += 4) {
        base::Float4 sj = base::load4(&tables.coordinate[j]);
        base::Float4 p[3];
        switch (face) {
        case 0: p[0] = sj, p[1] = si, p[2] = base::splat4(-1.0f); break;
        case 1: p[0] = sj, p[1] = si, p[2] = one; break;
        case 2: p[0] = base::splat4(-1.0f), p[1] = sj, p[2] = si; break;
        case 3: p[0] = one, p[1] = sj, p[2] = si; break;
        case 4: p[0] = si, p[1] = base::splat4(-1.0f), p[2] = sj; break;
        default: p[0] = si, p[1] = one, p[2] = sj; break;
        }
        base::Float4 length = base::sqrt4(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        for (int axis = 0; axis < 3; ++axis) {
            base::Float4 scaled = four * (p[axis] / length + one);
            base::store4(&input[axis][j], scaled);
            base::truncate4(scaled, &cell[axis][j]);
        }
    }
    for (int32_t j = 0; j < skySize;) {
        int32_t end = j + 1;
        while (end < skySize && cell[0][end] == cell[0][j] && cell[1][end] == cell[1][j] && cell[2][end] == cell[2][j])
            ++end;
        const CellGradients g = cellGradients(tables.permutation, cell[0][j] & 255, cell[1][j] & 255, cell[2][j] & 255);
        const base::Float4 cx = base::splat4(static_cast<float>(cell[0][j])), cy = base::splat4(static_cast<float>(cell[1][j])),
                     cz = base::splat4(static_cast<float>(cell[2][j]));
        // Lanes past the run belong to the next run, which writes them again.
        for (int32_t k = j; k < end; k += 4)
            base::store4(&noise[k], cellNoise4(g, base::load4(&input[0][k]) - cx, base::load4(&input[1][k]) - cy, base::load4(&input[2][k]) - cz));
        j = end;
    }
    for (int32_t j = 0; j < skySize; ++j) row[j] = tables.ramp.color[tables.index(skyArgument(noise[j]))];
}

void paintSkyRows(uint32_t* pixels, int32_t face, int32_t firstRow, int32_t endRow, const SkyTables& tables)
{
    for (int32_t i = firstRow; i < endRow; ++i) paintSkyRow(pixels + static_cast<ptrdiff_t>(i) * skySize, face, i, tables);
}

}  // namespace

base::Vec3 cubeFacePoint(int32_t face, float a, float b)
{
    switch (face) {
    case 0: return {faceCoordinate(a), faceCoordinate(b), -1.0f};
    case 1: return {faceCoordinate(a), faceCoordinate(b), 1.0f};
    case 2: return {-1.0f, faceCoordinate(a), faceCoordinate(b)};
    case 3: return {1.0f, faceCoordinate(a), faceCoordinate(b)};
    case 4: return {faceCoordinate(b), -1.0f, faceCoordinate(a)};
    case 5: return {faceCoordinate(b), 1.0f, faceCoordinate(a)};
    default: return {0.0f, 0.0f, 0.0f};
    }
}

void paintSkyFace(base::RgbaImage& image, int32_t face)
{
    if (image.pixels == nullptr || image.rows != skySize || image.columns != skySize) return;
    if (face < 0 || face > 5) return;
    const SkyTables tables;
    forEachRowBand(skySize, 32, [&](int32_t first, int32_t end) { paintSkyRows(image.pixels, face, first, end, tables); });
}

void paintSkyFaces(base::RgbaImage& faces)
{
    if (faces.pixels == nullptr || faces.rows != 6 * skySize || faces.columns != skySize) return;
    // All six faces are painted in one go (one share-out of rows among the
    // threads).
    const SkyTables tables;
    forEachRowBand(6 * skySize, 32, [&](int32_t first, int32_t end) {
        for (int32_t face = first / skySize; face <= (end - 1) / skySize; ++face) {
            int32_t faceFirst = std::max(first, face * skySize) - face * skySize;
            int32_t faceEnd = std::min(end, face * skySize + skySize) - face * skySize;
            paintSkyRows(faces.pixels + static_cast<ptrdiff_t>(face) * skySize * skySize, face, faceFirst, faceEnd, tables);
        }
    });
}

}  // namespace textures
