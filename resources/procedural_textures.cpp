#include "resources/procedural_textures.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/gl.h"

// Both generators run before the first frame, so they are written for speed,
// but every pixel must come out exactly as the plain per-pixel recipe gives
// it (tests/resources/reference_textures.h holds that recipe and the tests
// compare every pixel). The rules that keep them exact:
// - floating-point expressions are evaluated in the same order, with the same
//   types, as the recipe; nothing is reassociated or fused;
// - where the recipe's arithmetic is exact (integer-valued floats), integers
//   stand in for it;
// - anything that depends on one small integer only becomes a table built
//   with the recipe's own expression;
// - rows are shared out among threads, and each pixel sees the same writes in
//   the same order as on one thread.

namespace {

// The published permutation of the improved-noise reference.
constexpr int32_t permutationBase[256] = {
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

NoisePermutation makeNoisePermutation()
{
    NoisePermutation permutation{};
    for (int i = 0; i < 256; ++i) permutation.p[i] = permutation.p[i + 256] = permutationBase[i];
    return permutation;
}

// The sixteen gradients, selected by hash & 15, as three columns.
constexpr float gradientX[16] = {1, -1, 1, -1, 1, -1, 1, -1, 0, 0, 0, 0, 1, 0, -1, 0};
constexpr float gradientY[16] = {1, 1, -1, -1, 0, 0, 0, 0, 1, -1, 1, -1, 1, -1, 1, -1};
constexpr float gradientZ[16] = {0, 0, 0, 0, 1, 1, -1, -1, 1, 1, -1, -1, 0, 1, 0, -1};

inline float fade(float t) { return t * t * t * (t * (6.0f * t - 15.0f) + 10.0f); }
inline float lerp(float t, float a, float b) { return a + t * (b - a); }

inline float gradient(int32_t hash, float x, float y, float z)
{
    int32_t h = hash & 15;
    return gradientX[h] * x + gradientY[h] * y + gradientZ[h] * z;
}

// The 2D gradient is the 3D one with z = 0: the products are exact (each
// gradient component is -1, 0 or 1), so leaving out the zero term changes at
// most the sign of a zero result.
inline float gradient(int32_t hash, float x, float y)
{
    int32_t h = hash & 15;
    return gradientX[h] * x + gradientY[h] * y;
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

// A 256-step colour ramp, entry t holding blendColor(from, to, t).
struct ColorRamp {
    uint32_t color[256];
};

ColorRamp makeRamp(uint32_t from, uint32_t to)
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
void forEachRowBand(int32_t rows, int32_t minimumBand, const Work& work)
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

// ---- sky ----

constexpr uint32_t skyFrom = 0x008f9e53u;
constexpr uint32_t skyTo = 0x00a8ba72u;

inline float faceCoordinate(float q) { return (q + 0.5f) * 0.0078125f - 1.0f; }

// Ramp index of a sky pixel from its noise value: the steep arctangent makes
// broad light and dark patches with short transitions.
inline int32_t skyRampIndex(float noise)
{
    const float twoOverPi = static_cast<float>(2.0 / 3.14159265358979323846);
    float n = noise * 0.5f + 0.5f;
    float v = (std::atan((n - 0.5f) * 32.0f) * twoOverPi + 1.0f) * 0.5f;
    v = std::clamp(v, 0.0f, 1.0f);
    return static_cast<int32_t>(v * 255.0f);
}

void paintSkyRows(uint32_t* pixels, int32_t face, int32_t firstRow, int32_t endRow, const NoisePermutation& permutation,
                  const ColorRamp& ramp)
{
    for (int32_t i = firstRow; i < endRow; ++i) {
        uint32_t* row = pixels + static_cast<ptrdiff_t>(i) * 256;
        for (int32_t j = 0; j < 256; ++j) {
            Vec3 p = cubeFacePoint(face, static_cast<float>(j), static_cast<float>(i));
            float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
            float x = p.x / length + 1.0f, y = p.y / length + 1.0f, z = p.z / length + 1.0f;
            row[j] = ramp.color[skyRampIndex(noise3(permutation, 4.0f * x, 4.0f * y, 4.0f * z))];
        }
    }
}

// ---- board ----

constexpr int32_t boardSize = 1024;
constexpr uint32_t boardFrom = 0xff4a762fu, boardTo = 0xffc8e6b5u;
constexpr uint32_t traceCentre = 0x006f9e8cu, traceEdge = 0xff4a762fu;
constexpr uint32_t holeCentre = 0xff000000u, holeRim = 0x006f9e8cu;
constexpr uint32_t ringRim = 0x006f9e8cu, ringEdge = 0xff4a762fu;

// Each shape is drawn again one texture width away in the four directions,
// so shapes cut by an edge go on at the opposite edge.
constexpr int32_t tilingOffsets[5][2] = {{0, 0}, {-boardSize, 0}, {boardSize, 0}, {0, -boardSize}, {0, boardSize}};

// Board point (x, y) lands at image row 2x and column 2y - 600.
inline int32_t boardRow(int32_t x) { return 2 * x; }
inline int32_t boardColumn(int32_t y) { return 2 * y - 600; }

inline int32_t redOf(uint32_t pixel) { return static_cast<int32_t>(pixel & 255u); }

// The trace's end discs: their value depends only on the squared distance d
// from the end point; q = d / 64 and its square are exact in float there.
constexpr int32_t discLimit = 64;   // q * q < 1 exactly when d < 64

// The pad: the value depends only on the squared distance d from its centre.
constexpr int32_t padReach = 23;
constexpr int32_t padLimit = 2 * padReach * padReach + 1;

struct BoardTables {
    ColorRamp background;
    ColorRamp trace;
    uint32_t disc[discLimit];
    uint32_t pad[padLimit];
    bool padCovers[padLimit];
};

void makeBoardTables(BoardTables& tables)
{
    tables.background = makeRamp(boardFrom, boardTo);
    tables.trace = makeRamp(traceCentre, traceEdge);
    for (int32_t d = 0; d < discLimit; ++d) {
        float q = static_cast<float>(d) / 64.0f;
        tables.disc[d] = tables.trace.color[static_cast<int32_t>(q * q * 255.0f)];
    }
    for (int32_t d = 0; d < padLimit; ++d) {
        float q = static_cast<float>(d) * 0.11111111f * 0.015625f;
        float q2 = q * q;
        tables.padCovers[d] = q2 <= 1.0f;
        if (!tables.padCovers[d])
            tables.pad[d] = 0;
        else if (q2 < 0.015f)
            tables.pad[d] = blendColor(holeCentre, holeRim, static_cast<int32_t>(q2 * 66.66667f * 255.0f));
        else
            tables.pad[d] = blendColor(ringRim, ringEdge, static_cast<int32_t>((q2 - 0.015f) * 1.0152284f * 255.0f));
    }
}

// The generated board is written upside down (row u lands at image row
// 1023 - u), which is the final flip done for free.
struct BoardCanvas {
    uint32_t* pixels;
    int32_t rows;
    int32_t columns;
    uint32_t* row(int32_t u) const { return pixels + static_cast<ptrdiff_t>(rows - 1 - u) * columns; }
};

// Background noise: x depends on the row only and y on the column only, so
// their integer and fractional parts and fades are worked out once.
struct NoiseColumn {
    int32_t cell;
    float y;
    float v;
};

int32_t boardRampIndex(float noise)
{
    float a = std::min(1.5f * std::fabs(noise), 1.0f);
    float a2 = a * a, a4 = a2 * a2, a8 = a4 * a4, a16 = a8 * a8;
    return static_cast<int32_t>(255.0f * a16);
}

void paintBackgroundRows(const BoardCanvas& canvas, int32_t firstRow, int32_t endRow, const NoisePermutation& permutation,
                         const NoiseColumn* columns, const ColorRamp& ramp)
{
    const int32_t* P = permutation.p;
    for (int32_t r = firstRow; r < endRow; ++r) {
        float fx = 0.123f * static_cast<float>(r);
        int32_t ix = static_cast<int32_t>(fx);
        float x = fx - static_cast<float>(ix);
        float u = fade(x);
        int32_t X = ix & 255;
        int32_t hashA = P[X], hashB = P[X + 1];
        uint32_t* row = canvas.row(r);
        for (int32_t c = 0; c < canvas.columns; ++c) {
            const NoiseColumn& column = columns[c];
            float y = column.y;
            int32_t A = hashA + column.cell, B = hashB + column.cell;
            float n = lerp(column.v, lerp(u, gradient(P[P[A]], x, y), gradient(P[P[B]], x - 1, y)),
                           lerp(u, gradient(P[P[A + 1]], x, y - 1), gradient(P[P[B + 1]], x - 1, y - 1)));
            row[c] = ramp.color[boardRampIndex(n)];
        }
    }
}

// One straight piece of trace: a band along the segment with a disc at each
// end, each written only where it is brighter (redder) than what is there.
// Coordinates are doubled relative to the segment's midpoint, so that
// everything stays in integers: with a = 2r - (r1 + r2), b = 2c - (c1 + c2)
// the projection on the segment is (a Dr + b Dc) / 2 and the squared distance
// from its line times L2 is (a Dc - b Dr)^2 / 4.
struct TraceSegment {
    int32_t r1, c1, r2, c2;
    int32_t dr, dc;
    int64_t l2;
};

inline void brighten(uint32_t& pixel, uint32_t candidate)
{
    if (redOf(candidate) > redOf(pixel)) pixel = candidate;
}

void paintSegmentRows(const BoardCanvas& canvas, const TraceSegment& s, int32_t firstRow, int32_t endRow,
                      const BoardTables& tables)
{
    int32_t rLow = std::max({std::min(s.r1, s.r2) - 7, firstRow, 0});
    int32_t rHigh = std::min({std::max(s.r1, s.r2) + 7, endRow - 1, canvas.rows - 1});
    int32_t cLow = std::max(std::min(s.c1, s.c2) - 7, 0);
    int32_t cHigh = std::min(std::max(s.c1, s.c2) + 7, canvas.columns - 1);
    const double l2 = static_cast<double>(s.l2);
    // The band can only show where (a Dc - b Dr)^2 <= 256 L2 (distance 8);
    // the margin keeps every pixel that rounding could still let through, and
    // the exact test below decides.
    const int64_t bandReach = 256 * s.l2 + (256 * s.l2) / 1024 + 64;
    for (int32_t r = rLow; r <= rHigh; ++r) {
        uint32_t* row = canvas.row(r);
        int32_t a = 2 * r - (s.r1 + s.r2);
        int32_t rowD2 = (r - s.r2) * (r - s.r2), rowD1 = (r - s.r1) * (r - s.r1);
        for (int32_t c = cLow; c <= cHigh; ++c) {
            uint32_t& pixel = row[c];
            int32_t d2 = rowD2 + (c - s.c2) * (c - s.c2);
            if (d2 < discLimit) brighten(pixel, tables.disc[d2]);
            int32_t d1 = rowD1 + (c - s.c1) * (c - s.c1);
            if (d1 < discLimit) brighten(pixel, tables.disc[d1]);
            int32_t b = 2 * c - (s.c1 + s.c2);
            int64_t along = static_cast<int64_t>(a) * s.dr + static_cast<int64_t>(b) * s.dc;
            if (along < -s.l2 || along > s.l2) continue;   // beyond the segment's ends
            int64_t across = static_cast<int64_t>(a) * s.dc - static_cast<int64_t>(b) * s.dr;
            int64_t across2 = across * across;
            if (across2 > bandReach) continue;
            double k = static_cast<double>(across2) * 0.25;
            if (k * l2 > k) k = k / l2;
            double q = k / 64.0;
            if (q * q <= 1.0) brighten(pixel, tables.trace.color[static_cast<int32_t>(q * q * 255.0)]);
        }
    }
}

void paintPadRows(const BoardCanvas& canvas, int32_t centreRow, int32_t centreColumn, int32_t firstRow, int32_t endRow,
                  const BoardTables& tables)
{
    int32_t rLow = std::max({centreRow - padReach, firstRow, 0});
    int32_t rHigh = std::min({centreRow + padReach, endRow - 1, canvas.rows - 1});
    int32_t cLow = std::max(centreColumn - padReach, 0);
    int32_t cHigh = std::min(centreColumn + padReach, canvas.columns - 1);
    for (int32_t r = rLow; r <= rHigh; ++r) {
        uint32_t* row = canvas.row(r);
        int32_t rowD = (r - centreRow) * (r - centreRow);
        for (int32_t c = cLow; c <= cHigh; ++c) {
            int32_t d = rowD + (c - centreColumn) * (c - centreColumn);
            if (tables.padCovers[d]) row[c] = tables.pad[d];
        }
    }
}

}  // namespace

float improvedNoise(float x, float y, float z)
{
    static const NoisePermutation permutation = makeNoisePermutation();
    return noise3(permutation, x, y, z);
}

uint32_t blendColor(uint32_t from, uint32_t to, int32_t t)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        int32_t f = static_cast<int32_t>((from >> shift) & 255u);
        int32_t d = static_cast<int32_t>((to >> shift) & 255u) - f;
        // The arithmetic shift rounds toward minus infinity, so a falling
        // byte reaches its target at t = 255 and a rising one stops one short.
        int32_t byte = f + ((d * t) >> 8);
        result |= (static_cast<uint32_t>(byte) & 255u) << shift;
    }
    return result;
}

Vec3 cubeFacePoint(int32_t face, float a, float b)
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

void paintSkyFace(RgbaImage& image, int32_t face)
{
    if (image.pixels == nullptr || image.rows != 256 || image.columns != 256) return;
    const NoisePermutation permutation = makeNoisePermutation();
    const ColorRamp ramp = makeRamp(skyFrom, skyTo);
    forEachRowBand(256, 16, [&](int32_t first, int32_t end) {
        paintSkyRows(image.pixels, face, first, end, permutation, ramp);
    });
}

void generateSkyFaces(Texture (&skyFaces)[6])
{
    // All six faces are painted in one go (one share-out of rows among the
    // threads), then uploaded one by one.
    RgbaImage faces = makeOwnedImage(6 * 256, 256);
    if (faces.pixels == nullptr) return;   // nothing to upload; the sky stays blank
    const NoisePermutation permutation = makeNoisePermutation();
    const ColorRamp ramp = makeRamp(skyFrom, skyTo);
    forEachRowBand(6 * 256, 16, [&](int32_t first, int32_t end) {
        for (int32_t face = first / 256; face <= (end - 1) / 256; ++face) {
            int32_t faceFirst = std::max(first, face * 256) - face * 256;
            int32_t faceEnd = std::min(end, face * 256 + 256) - face * 256;
            paintSkyRows(faces.pixels + static_cast<ptrdiff_t>(face) * 256 * 256, face, faceFirst, faceEnd, permutation,
                         ramp);
        }
    });
    for (int32_t face = 0; face < 6; ++face) {
        RgbaImage one = wrapImage(faces.pixels + static_cast<ptrdiff_t>(face) * 256 * 256, 256, 256);
        skyFaces[face].upload(one, 1);
        // The faces meet at the cube's edges; repeating would blend in the
        // opposite border there.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    releaseImage(faces);
}

void paintBoardImage(RgbaImage& image, const IntPairTable& padPoints, const IntPairTable& tracePoints,
                     const IntPairTable& traceLinks)
{
    if (image.pixels == nullptr || image.rows != boardSize || image.columns != boardSize) return;
    const NoisePermutation permutation = makeNoisePermutation();
    BoardTables tables;
    makeBoardTables(tables);
    std::vector<NoiseColumn> columns(static_cast<size_t>(boardSize));
    for (int32_t c = 0; c < boardSize; ++c) {
        float fy = 0.123f * static_cast<float>(c);
        int32_t iy = static_cast<int32_t>(fy);
        float y = fy - static_cast<float>(iy);
        columns[static_cast<size_t>(c)] = {iy & 255, y, fade(y)};
    }
    std::vector<TraceSegment> segments;
    segments.reserve(static_cast<size_t>(std::max(0, traceLinks.count)) * 5);
    for (int32_t link = 0; link < traceLinks.count; ++link) {
        int32_t i1 = traceLinks.first(link), i2 = traceLinks.second(link);
        if (i1 < 0 || i1 >= tracePoints.count || i2 < 0 || i2 >= tracePoints.count) continue;
        for (const auto& offset : tilingOffsets) {
            TraceSegment s{};
            s.r1 = boardRow(tracePoints.first(i1)) + offset[0];
            s.c1 = boardColumn(tracePoints.second(i1)) + offset[1];
            s.r2 = boardRow(tracePoints.first(i2)) + offset[0];
            s.c2 = boardColumn(tracePoints.second(i2)) + offset[1];
            s.dr = s.r1 - s.r2;
            s.dc = s.c1 - s.c2;
            s.l2 = static_cast<int64_t>(s.dr) * s.dr + static_cast<int64_t>(s.dc) * s.dc;
            segments.push_back(s);
        }
    }
    const BoardCanvas canvas{image.pixels, image.rows, image.columns};
    // Each band of rows takes every layer in order: background, the traces
    // link by link, the pads pad by pad.
    forEachRowBand(boardSize, 32, [&](int32_t first, int32_t end) {
        paintBackgroundRows(canvas, first, end, permutation, columns.data(), tables.background);
        for (const TraceSegment& s : segments) paintSegmentRows(canvas, s, first, end, tables);
        for (int32_t pad = 0; pad < padPoints.count; ++pad) {
            for (const auto& offset : tilingOffsets) {
                paintPadRows(canvas, boardRow(padPoints.first(pad)) + offset[0],
                             boardColumn(padPoints.second(pad)) + offset[1], first, end, tables);
            }
        }
    });
}
