#include "textures/procedural_textures.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "textures/texture_painting.h"

namespace textures {

using namespace painting;

namespace {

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
inline void boardRampIndex4(base::Float4 noise, int32_t* out)
{
    base::Float4 a = base::min4(base::splat4(1.5f) * base::abs4(noise), base::splat4(1.0f));
    base::Float4 a2 = a * a, a4 = a2 * a2, a8 = a4 * a4, a16 = a8 * a8;
    base::truncate4(base::splat4(255.0f) * a16, out);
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
        const base::Float4 u = base::splat4(fade(x));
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
            const base::Float4 x00 = base::splat4(gradientX[h00] * x), x10 = base::splat4(gradientX[h10] * x1);
            const base::Float4 x01 = base::splat4(gradientX[h01] * x), x11 = base::splat4(gradientX[h11] * x1);
            const base::Float4 y00 = base::splat4(gradientY[h00]), y10 = base::splat4(gradientY[h10]);
            const base::Float4 y01 = base::splat4(gradientY[h01]), y11 = base::splat4(gradientY[h11]);
            // Lanes past the run belong to the next run, which writes them again.
            for (int32_t c = run.first; c < run.second; c += 4) {
                base::Float4 y = base::load4(&columns.y[c]), y1 = base::load4(&columns.yBelow[c]);
                base::Float4 n = lerp4(base::load4(&columns.v[c]), lerp4(u, x00 + y00 * y, x10 + y10 * y),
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

void paintBoardImage(base::RgbaImage& image, const base::IntPairTable& padPoints, const base::IntPairTable& tracePoints,
                     const base::IntPairTable& traceLinks)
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

}  // namespace textures
