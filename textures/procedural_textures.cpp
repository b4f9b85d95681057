#include "textures/procedural_textures.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>
#include <vector>

#include "base/gl.h"
#include "base/float_lanes.h"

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

CellGradients cellGradients(const NoisePermutation& permutation, int32_t X, int32_t Y, int32_t Z)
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

inline Float4 fade4(Float4 t) { return t * t * t * (t * (splat4(6.0f) * t - splat4(15.0f)) + splat4(10.0f)); }
inline Float4 lerp4(Float4 t, Float4 a, Float4 b) { return a + t * (b - a); }

inline Float4 gradient4(const CellGradients& g, int k, Float4 x, Float4 y, Float4 z)
{
    return splat4(g.x[k]) * x + splat4(g.y[k]) * y + splat4(g.z[k]) * z;
}

// noise3 for four points of one cell, given their offsets inside it: the
// same operations in the same order, four at a time.
inline Float4 cellNoise4(const CellGradients& g, Float4 x, Float4 y, Float4 z)
{
    const Float4 one = splat4(1.0f);
    Float4 x1 = x - one, y1 = y - one, z1 = z - one;
    Float4 u = fade4(x), v = fade4(y), w = fade4(z);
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
    const Float4 one = splat4(1.0f), four = splat4(4.0f), si = splat4(tables.coordinate[i]);
    for (int32_t j = 0; j < skySize; j += 4) {
        Float4 sj = load4(&tables.coordinate[j]);
        Float4 p[3];
        switch (face) {
        case 0: p[0] = sj, p[1] = si, p[2] = splat4(-1.0f); break;
        case 1: p[0] = sj, p[1] = si, p[2] = one; break;
        case 2: p[0] = splat4(-1.0f), p[1] = sj, p[2] = si; break;
        case 3: p[0] = one, p[1] = sj, p[2] = si; break;
        case 4: p[0] = si, p[1] = splat4(-1.0f), p[2] = sj; break;
        default: p[0] = si, p[1] = one, p[2] = sj; break;
        }
        Float4 length = sqrt4(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        for (int axis = 0; axis < 3; ++axis) {
            Float4 scaled = four * (p[axis] / length + one);
            store4(&input[axis][j], scaled);
            truncate4(scaled, &cell[axis][j]);
        }
    }
    for (int32_t j = 0; j < skySize;) {
        int32_t end = j + 1;
        while (end < skySize && cell[0][end] == cell[0][j] && cell[1][end] == cell[1][j] && cell[2][end] == cell[2][j])
            ++end;
        const CellGradients g = cellGradients(tables.permutation, cell[0][j] & 255, cell[1][j] & 255, cell[2][j] & 255);
        const Float4 cx = splat4(static_cast<float>(cell[0][j])), cy = splat4(static_cast<float>(cell[1][j])),
                     cz = splat4(static_cast<float>(cell[2][j]));
        // Lanes past the run belong to the next run, which writes them again.
        for (int32_t k = j; k < end; k += 4)
            store4(&noise[k], cellNoise4(g, load4(&input[0][k]) - cx, load4(&input[1][k]) - cy, load4(&input[2][k]) - cz));
        j = end;
    }
    for (int32_t j = 0; j < skySize; ++j) row[j] = tables.ramp.color[tables.index(skyArgument(noise[j]))];
}

void paintSkyRows(uint32_t* pixels, int32_t face, int32_t firstRow, int32_t endRow, const SkyTables& tables)
{
    for (int32_t i = firstRow; i < endRow; ++i) paintSkyRow(pixels + static_cast<ptrdiff_t>(i) * skySize, face, i, tables);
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

// Background noise at (0.123 r, 0.123 c, 0). x depends on the row only and y
// on the column only, so the columns' offsets, fades and noise cells are
// worked out once, and so are the runs of columns that share a cell: along a
// run the four corner gradients stay the same.
struct NoiseColumns {
    static constexpr int32_t padded = boardSize + 4;   // room for a last group's spare lanes
    float y[padded] = {};
    float yBelow[padded] = {};   // y - 1
    float v[padded] = {};
    int32_t cell[boardSize] = {};
    std::vector<std::pair<int32_t, int32_t>> runs;   // [first, end) of equal cells

    NoiseColumns()
    {
        for (int32_t c = 0; c < boardSize; ++c) {
            float fy = 0.123f * static_cast<float>(c);
            int32_t iy = static_cast<int32_t>(fy);
            y[c] = fy - static_cast<float>(iy);
            yBelow[c] = y[c] - 1;
            v[c] = fade(y[c]);
            cell[c] = iy & 255;
        }
        for (int32_t c = 0; c < boardSize;) {
            int32_t end = c + 1;
            while (end < boardSize && cell[end] == cell[c]) ++end;
            runs.emplace_back(c, end);
            c = end;
        }
    }
};

// Ramp index of the background from its noise: 255 (1.5 |n|)^16, the power
// leaving most of the board dark with a few bright dots.
inline void boardRampIndex4(Float4 noise, int32_t* out)
{
    Float4 a = min4(splat4(1.5f) * abs4(noise), splat4(1.0f));
    Float4 a2 = a * a, a4 = a2 * a2, a8 = a4 * a4, a16 = a8 * a8;
    truncate4(splat4(255.0f) * a16, out);
}

void paintBackgroundRows(const BoardCanvas& canvas, int32_t firstRow, int32_t endRow, const NoisePermutation& permutation,
                         const NoiseColumns& columns, const ColorRamp& ramp)
{
    const int32_t* P = permutation.p;
    int32_t index[NoiseColumns::padded];
    for (int32_t r = firstRow; r < endRow; ++r) {
        float fx = 0.123f * static_cast<float>(r);
        int32_t ix = static_cast<int32_t>(fx);
        float x = fx - static_cast<float>(ix);
        float x1 = x - 1;
        const Float4 u = splat4(fade(x));
        int32_t X = ix & 255;
        int32_t hashA = P[X], hashB = P[X + 1];
        for (const auto& run : columns.runs) {
            int32_t Y = columns.cell[run.first];
            int32_t A = hashA + Y, B = hashB + Y;
            int32_t h00 = P[P[A]] & 15, h10 = P[P[B]] & 15, h01 = P[P[A + 1]] & 15, h11 = P[P[B + 1]] & 15;
            // At z = 0 a corner's gradient term is gx x + gy y (the z term is
            // a zero, and the products are exact, each component being -1, 0
            // or 1); the x terms are the row's. The back four corners drop
            // out as well: the noise blends towards them by fade(0) = 0.
            const Float4 x00 = splat4(gradientX[h00] * x), x10 = splat4(gradientX[h10] * x1);
            const Float4 x01 = splat4(gradientX[h01] * x), x11 = splat4(gradientX[h11] * x1);
            const Float4 y00 = splat4(gradientY[h00]), y10 = splat4(gradientY[h10]);
            const Float4 y01 = splat4(gradientY[h01]), y11 = splat4(gradientY[h11]);
            // Lanes past the run belong to the next run, which writes them again.
            for (int32_t c = run.first; c < run.second; c += 4) {
                Float4 y = load4(&columns.y[c]), y1 = load4(&columns.yBelow[c]);
                Float4 n = lerp4(load4(&columns.v[c]), lerp4(u, x00 + y00 * y, x10 + y10 * y),
                                 lerp4(u, x01 + y01 * y1, x11 + y11 * y1));
                boardRampIndex4(n, &index[c]);
            }
        }
        uint32_t* row = canvas.row(r);
        for (int32_t c = 0; c < canvas.columns; ++c) row[c] = ramp.color[index[c]];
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
    const double reach = std::sqrt(static_cast<double>(bandReach)) + 1.0;
    const int32_t sumC = s.c1 + s.c2;
    for (int32_t r = rLow; r <= rHigh; ++r) {
        uint32_t* row = canvas.row(r);
        int32_t a = 2 * r - (s.r1 + s.r2);
        int32_t rowD2 = (r - s.r2) * (r - s.r2), rowD1 = (r - s.r1) * (r - s.r1);
        // Only a few columns of the row can be reached: the discs' (within 7
        // of an end) and the band's, where |a Dc - b Dr| <= reach. The range
        // is kept a column wider on each side; the tests below decide.
        int32_t first = cHigh + 1, last = cLow - 1;
        auto include = [&](int32_t from, int32_t to) {
            first = std::min(first, from);
            last = std::max(last, to);
        };
        if (rowD2 < discLimit) include(s.c2 - 7, s.c2 + 7);
        if (rowD1 < discLimit) include(s.c1 - 7, s.c1 + 7);
        if (s.dr == 0) {
            if (std::abs(static_cast<double>(a) * s.dc) <= reach) include(cLow, cHigh);
        } else {
            double centre = static_cast<double>(a) * s.dc / s.dr, half = reach / std::abs(static_cast<double>(s.dr));
            double from = std::floor((centre - half + sumC) / 2.0) - 1.0, to = std::ceil((centre + half + sumC) / 2.0) + 1.0;
            if (to >= cLow && from <= cHigh) include(static_cast<int32_t>(std::max<double>(from, cLow)),
                                                     static_cast<int32_t>(std::min<double>(to, cHigh)));
        }
        first = std::max(first, cLow);
        last = std::min(last, cHigh);
        for (int32_t c = first; c <= last; ++c) {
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
    if (image.pixels == nullptr || image.rows != skySize || image.columns != skySize) return;
    if (face < 0 || face > 5) return;
    const SkyTables tables;
    forEachRowBand(skySize, 32, [&](int32_t first, int32_t end) { paintSkyRows(image.pixels, face, first, end, tables); });
}

void generateSkyFaces(Texture (&skyFaces)[6])
{
    RgbaImage faces = makeOwnedImage(6 * skySize, skySize);
    if (faces.pixels == nullptr) return;   // nothing to upload; the sky stays blank
    paintSkyFaces(faces);
    uploadSkyFaces(skyFaces, faces);
    releaseImage(faces);
}

void paintSkyFaces(RgbaImage& faces)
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

void uploadSkyFaces(Texture (&skyFaces)[6], const RgbaImage& faces)
{
    if (faces.pixels == nullptr || faces.rows != 6 * skySize || faces.columns != skySize) return;
    for (int32_t face = 0; face < 6; ++face) {
        RgbaImage one = wrapImage(faces.pixels + static_cast<ptrdiff_t>(face) * skySize * skySize, skySize, skySize);
        skyFaces[face].upload(one, 1);
        // The faces meet at the cube's edges; repeating would blend in the
        // opposite border there.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
}

void paintBoardImage(RgbaImage& image, const IntPairTable& padPoints, const IntPairTable& tracePoints,
                     const IntPairTable& traceLinks)
{
    if (image.pixels == nullptr || image.rows != boardSize || image.columns != boardSize) return;
    const NoisePermutation permutation = makeNoisePermutation();
    BoardTables tables;
    makeBoardTables(tables);
    const NoiseColumns columns;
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
        paintBackgroundRows(canvas, first, end, permutation, columns, tables.background);
        for (const TraceSegment& s : segments) paintSegmentRows(canvas, s, first, end, tables);
        for (int32_t pad = 0; pad < padPoints.count; ++pad) {
            for (const auto& offset : tilingOffsets) {
                paintPadRows(canvas, boardRow(padPoints.first(pad)) + offset[0],
                             boardColumn(padPoints.second(pad)) + offset[1], first, end, tables);
            }
        }
    });
}
