#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "textures/procedural_textures.h"
#include "tests/textures/reference_textures.h"
#include "models/trace_tables.h"

namespace {

// An owned image that releases itself.
struct ScopedImage {
    base::RgbaImage image;
    ScopedImage(int32_t rows, int32_t columns) : image(base::makeOwnedImage(rows, columns)) {}
    ~ScopedImage() { base::releaseImage(image); }
    ScopedImage(const ScopedImage&) = delete;
    ScopedImage& operator=(const ScopedImage&) = delete;
};

// First differing pixel as "(row, column): got vs want", or "" when equal.
std::string firstDifference(const base::RgbaImage& got, const base::RgbaImage& want)
{
    for (int32_t r = 0; r < want.rows; ++r)
        for (int32_t c = 0; c < want.columns; ++c)
            if (got.at(r, c) != want.at(r, c)) {
                char text[96];
                std::snprintf(text, sizeof text, "(%d, %d): %08x vs %08x", r, c, got.at(r, c), want.at(r, c));
                return text;
            }
    return "";
}

int32_t countDifferences(const base::RgbaImage& got, const base::RgbaImage& want)
{
    int32_t n = 0;
    for (int32_t i = 0; i < want.count; ++i) n += got.pixels[i] != want.pixels[i];
    return n;
}

// Generated row u of the board is stored at image row 1023 - u.
uint32_t generatedPixel(const base::RgbaImage& board, int32_t u, int32_t c) { return board.at(1023 - u, c); }

}  // namespace

TEST(ImprovedNoise, IsZeroAtEveryLatticePoint)
{
    for (int x = 0; x < 260; x += 7)
        for (int y = 0; y < 260; y += 5)
            for (int z = 0; z < 12; ++z)
                ASSERT_EQ(textures::improvedNoise(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)), 0.0f)
                    << x << "," << y << "," << z;
}

TEST(ImprovedNoise, MatchesThePublishedReferenceAndThePlainRecipe)
{
    // The published reference gives 0.13691995878400012 for (3.14, 42, 7).
    EXPECT_NEAR(textures::improvedNoise(3.14f, 42.0f, 7.0f), 0.136919959, 2e-6);
    float lowest = 0, highest = 0;
    for (int i = 0; i < 20000; ++i) {
        float x = 0.0137f * static_cast<float>(i), y = 0.0291f * static_cast<float>(i % 977),
              z = 0.0073f * static_cast<float>(i % 331);
        float n = textures::improvedNoise(x, y, z);
        ASSERT_EQ(n, reference::noise(x, y, z)) << x << "," << y << "," << z;
        lowest = std::min(lowest, n);
        highest = std::max(highest, n);
    }
    EXPECT_LT(lowest, -0.5f);
    EXPECT_GT(highest, 0.5f);
    EXPECT_GE(lowest, -1.1f);
    EXPECT_LE(highest, 1.1f);
}

TEST(BlendColor, EndsOfTheRamp)
{
    struct Case {
        uint32_t from, to;
        int32_t t;
        uint32_t want;
    };
    const Case cases[] = {
        {0x006f9e8cu, 0xff4a762fu, 0, 0x006f9e8cu},
        // alpha rises and stops one short; red, green and blue fall and arrive
        {0x006f9e8cu, 0xff4a762fu, 255, 0xfe4a762fu},
        // alpha falls and arrives; red, green and blue rise and stop one short
        {0xff000000u, 0x006f9e8cu, 255, 0x006e9d8bu},
        {0xff000000u, 0x006f9e8cu, 0, 0xff000000u},
        {0x008f9e53u, 0x00a8ba72u, 127, 0x009bab62u},   // the sky's middle, noise 0
        {0x12345678u, 0x12345678u, 200, 0x12345678u},
        {0x00000000u, 0xffffffffu, 128, 0x7f7f7f7fu},
        {0xffffffffu, 0x00000000u, 1, 0xfefefefeu},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textures::blendColor(c.from, c.to, c.t), c.want) << std::hex << c.from << " " << c.to << " " << std::dec << c.t;
        EXPECT_EQ(reference::blend(c.from, c.to, c.t), c.want);
    }
    for (uint32_t from : {0x006f9e8cu, 0xff000000u, 0xff4a762fu, 0x008f9e53u, 0x80ff0001u})
        for (uint32_t to : {0xff4a762fu, 0x006f9e8cu, 0xffc8e6b5u, 0x00a8ba72u, 0x0100ff80u})
            for (int32_t t = 0; t < 256; ++t) ASSERT_EQ(textures::blendColor(from, to, t), reference::blend(from, to, t));
}

TEST(CubeFacePoint, CornersAndCentres)
{
    struct Case {
        int32_t face;
        float a, b;
        base::Vec3 want;
    };
    const Case cases[] = {
        {0, -0.5f, -0.5f, {-1, -1, -1}},
        {0, 255.5f, 255.5f, {1, 1, -1}},
        {1, 255.5f, -0.5f, {1, -1, 1}},
        {2, -0.5f, 255.5f, {-1, -1, 1}},
        {3, 255.5f, 255.5f, {1, 1, 1}},
        {4, -0.5f, 255.5f, {1, -1, -1}},
        {5, 255.5f, -0.5f, {-1, 1, 1}},
        {0, 0.0f, 255.0f, {-0.99609375f, 0.99609375f, -1}},
        {3, 127.5f, 127.5f, {1, 0, 0}},
        {6, 10.0f, 10.0f, {0, 0, 0}},
        {-1, 10.0f, 10.0f, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        base::Vec3 p = textures::cubeFacePoint(c.face, c.a, c.b);
        EXPECT_TRUE(p == c.want) << "face " << c.face << " (" << c.a << ", " << c.b << ") gave " << p.x << " " << p.y
                                 << " " << p.z;
    }
}

TEST(SkyFace, EveryPixelOfEveryFaceMatchesThePlainRecipe)
{
    ScopedImage fast(256, 256), plain(256, 256);
    for (int32_t face = 0; face < 6; ++face) {
        textures::paintSkyFace(fast.image, face);
        reference::skyFace(plain.image, face);
        EXPECT_EQ(firstDifference(fast.image, plain.image), "") << "face " << face;
        // Soft teal, transparent, with both light and dark patches.
        uint32_t lightest = 0, darkest = 0xffffffffu;
        for (int32_t i = 0; i < fast.image.count; ++i) {
            ASSERT_EQ(fast.image.pixels[i] >> 24, 0u);
            lightest = std::max(lightest, fast.image.pixels[i] & 255u);
            darkest = std::min(darkest, fast.image.pixels[i] & 255u);
        }
        EXPECT_GT(lightest - darkest, 0x10u) << "face " << face;
    }
}

TEST(SkyFace, NeighbouringFacesMeetWithoutASeam)
{
    // Face 0 (z = -1) at column 0 and face 2 (x = -1) at row 0 both lie half
    // a pixel from the cube edge x = z = -1, at the same y: across the edge
    // the colour steps no more than between neighbouring pixels inside.
    ScopedImage front(256, 256), side(256, 256);
    textures::paintSkyFace(front.image, 0);
    textures::paintSkyFace(side.image, 2);
    auto red = [](uint32_t pixel) { return static_cast<int32_t>(pixel & 255u); };
    int32_t acrossEdge = 0, inside = 0;
    for (int32_t k = 0; k < 256; ++k) {
        acrossEdge = std::max(acrossEdge, std::abs(red(front.image.at(k, 0)) - red(side.image.at(0, k))));
        inside = std::max(inside, std::abs(red(front.image.at(k, 0)) - red(front.image.at(k, 1))));
    }
    EXPECT_LE(acrossEdge, inside);
    EXPECT_GT(inside, 0);
}

TEST(BoardImage, EveryPixelMatchesThePlainRecipe)
{
    ScopedImage fast(1024, 1024), plain(1024, 1024);
    textures::paintBoardImage(fast.image, models::padPointTable(), models::tracePointTable(), models::traceLinkTable());
    reference::board(plain.image, models::padPointTable(), models::tracePointTable(), models::traceLinkTable());
    EXPECT_EQ(firstDifference(fast.image, plain.image), "");
    EXPECT_EQ(countDifferences(fast.image, plain.image), 0);
}

// Small hand-made networks that show one rule each, checked against the
// plain recipe: crossing traces, a trace under a pad, a degenerate link, a
// long slanted trace, and shapes cut by the edges and corners.
TEST(BoardImage, HandMadeNetworksMatchThePlainRecipe)
{
    // Board units: image row 2x, column 2y - 600.
    const int32_t points[] = {100, 400, 200, 500, 100, 500, 200, 400, 150, 300, 150, 300,
                              5,   310, 508, 700, 40,  812, 300, 605, 60,  360, 640, 900};
    const int32_t links[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1, 10};
    const int32_t pads[] = {150, 450, 2, 310, 511, 811, 600, 303};
    const base::IntPairTable pointTable{points, 0, 12}, linkTable{links, 0, 7}, padTable{pads, 0, 4};
    ScopedImage fast(1024, 1024), plain(1024, 1024);
    textures::paintBoardImage(fast.image, padTable, pointTable, linkTable);
    reference::board(plain.image, padTable, pointTable, linkTable);
    EXPECT_EQ(firstDifference(fast.image, plain.image), "");
}

TEST(BoardImage, LinksToMissingPointsDrawNothingAndStopNothing)
{
    base::IntPairTable links = models::traceLinkTable();
    std::vector<int32_t> withBad(links.pairs, links.pairs + 2 * links.count);
    const int32_t bad[] = {153, 0, 0, 153, -1, 5, 5, -1, 1000, 2000};
    withBad.insert(withBad.begin() + 20, bad, bad + 10);
    const base::IntPairTable badLinks{withBad.data(), 0, links.count + 5};
    ScopedImage clean(1024, 1024), dirty(1024, 1024);
    textures::paintBoardImage(clean.image, models::padPointTable(), models::tracePointTable(), links);
    textures::paintBoardImage(dirty.image, models::padPointTable(), models::tracePointTable(), badLinks);
    EXPECT_EQ(countDifferences(dirty.image, clean.image), 0);
}

TEST(BoardImage, TracesAreSixteenPixelsWideAndPadsHaveBlackHoles)
{
    ScopedImage board(1024, 1024);
    base::IntPairTable pads = models::padPointTable();
    textures::paintBoardImage(board.image, pads, models::tracePointTable(), models::traceLinkTable());
    // Link 14 runs straight along a row, from point 91 (231, 651) to point
    // 92 (231, 700): generated row 462, columns 702 to 800.
    const int32_t u = 462, c = 750;
    int32_t lit = 0;
    for (int32_t d = -12; d <= 12; ++d) {
        uint32_t pixel = generatedPixel(board.image, u + d, c);
        bool inTrace = (pixel & 255u) >= 0x2fu && (pixel >> 24) < 0xffu;
        if (std::abs(d) <= 7) {
            EXPECT_TRUE(inTrace) << d << " " << std::hex << pixel;
        }
        lit += inTrace;
    }
    // Rows -7 ... 7 lit; at 8 the band reaches the board colour itself.
    EXPECT_EQ(lit, 15);
    EXPECT_EQ(generatedPixel(board.image, u, c), 0x006f9e8cu);
    // Every pad has an opaque black hole at its centre and is back at the
    // trace colour 9 pixels out, past the hole's rim at about 8.4.
    for (int32_t pad = 0; pad < pads.count; ++pad) {
        int32_t R = 2 * pads.first(pad) % 1024, C = (2 * pads.second(pad) - 600) % 1024;
        EXPECT_EQ(generatedPixel(board.image, R, C), 0xff000000u) << "pad " << pad;
        // d = 81: q^2 = 0.0198, one step into the ring.
        EXPECT_EQ(generatedPixel(board.image, R, C + 9), 0x006e9d8bu) << "pad " << pad;
        EXPECT_EQ(generatedPixel(board.image, R - 9, C), 0x006e9d8bu) << "pad " << pad;
    }
}

// Tiled 2 x 2, the board has no seam: every trace that leaves one edge goes
// on at the opposite one. Walk the centre line of every trace piece through
// the tiled picture; on it (away from pads) the trace is at its brightest.
TEST(BoardImage, TracesContinueAcrossTheEdgesWhenTiled)
{
    ScopedImage board(1024, 1024);
    base::IntPairTable pads = models::padPointTable(), points = models::tracePointTable(), links = models::traceLinkTable();
    textures::paintBoardImage(board.image, pads, points, links);
    auto tiled = [&](int32_t u, int32_t c) { return generatedPixel(board.image, (u % 1024 + 1024) % 1024, (c % 1024 + 1024) % 1024); };
    auto nearPad = [&](int32_t u, int32_t c) {
        for (int32_t pad = 0; pad < pads.count; ++pad) {
            int32_t du = (u - 2 * pads.first(pad)) % 1024, dc = (c - (2 * pads.second(pad) - 600)) % 1024;
            du = std::min(std::abs(du), 1024 - std::abs(du));
            dc = std::min(std::abs(dc), 1024 - std::abs(dc));
            if (du * du + dc * dc <= 26 * 26) return true;
        }
        return false;
    };
    int32_t crossings = 0, checked = 0;
    for (int32_t link = 0; link < links.count; ++link) {
        int32_t u1 = 2 * points.first(links.first(link)), c1 = 2 * points.second(links.first(link)) - 600;
        int32_t u2 = 2 * points.first(links.second(link)), c2 = 2 * points.second(links.second(link)) - 600;
        int32_t steps = std::max(std::abs(u2 - u1), std::abs(c2 - c1));
        bool crosses = false;
        for (int32_t s = 0; s <= steps; ++s) {
            int32_t u = u1 + static_cast<int32_t>(std::lround(static_cast<double>(u2 - u1) * s / steps));
            int32_t c = c1 + static_cast<int32_t>(std::lround(static_cast<double>(c2 - c1) * s / steps));
            bool outside = u < 0 || u >= 1024 || c < 0 || c >= 1024;
            crosses = crosses || outside;
            if (nearPad(u, c)) continue;
            ++checked;
            EXPECT_GE(tiled(u, c) & 255u, 0x8au) << "link " << link << " at " << u << "," << c;
        }
        crossings += crosses;
    }
    EXPECT_GT(crossings, 5);   // the network really runs over the edges
    EXPECT_GT(checked, 10000);
    // Across each seam the two neighbouring pixels are the same trace: where
    // one side is at full trace brightness, so is the other, or nearly.
    int32_t seamPixels = 0;
    for (int32_t k = 0; k < 1024; ++k) {
        const uint32_t pairs[2][2] = {{tiled(k, 1023), tiled(k, 1024)}, {tiled(1023, k), tiled(1024, k)}};
        for (const auto& pair : pairs) {
            bool a = (pair[0] & 255u) >= 0x8au && (pair[0] >> 24) == 0, b = (pair[1] & 255u) >= 0x8au && (pair[1] >> 24) == 0;
            if (a || b) {
                ++seamPixels;
                EXPECT_GE(std::min(pair[0] & 255u, pair[1] & 255u), 0x80u) << "seam at " << k;
            }
        }
    }
    EXPECT_GT(seamPixels, 10);
}

TEST(BoardImage, PadsAtAnEdgeGoOnAtTheOppositeEdgeButNotAcrossACorner)
{
    // Board units: generated row 2x, column 2y - 600. Pad 0 is centred at
    // (500, 1014), 10 pixels inside the right edge; pad 1 at (4, 6), by the
    // top left corner.
    const int32_t pads[] = {250, 807, 2, 303};
    const base::IntPairTable padTable{pads, 0, 2}, none{nullptr, 0, 0};
    ScopedImage board(1024, 1024), bare(1024, 1024);
    textures::paintBoardImage(board.image, padTable, none, none);
    textures::paintBoardImage(bare.image, none, none, none);
    auto at = [&](int32_t u, int32_t c) { return generatedPixel(board.image, u, c); };
    // The copy one width to the left is centred at column -10: column c of
    // the left edge is c + 10 from it, like column 1004 - c from the pad.
    int32_t shown = 0;
    for (int32_t c = 0; c <= 13; ++c)
        for (int32_t du = -23; du <= 23; ++du)
            if (du * du + (c + 10) * (c + 10) < 570) {
                ASSERT_EQ(at(500 + du, c), at(500 + du, 1004 - c)) << du << " " << c;
                ++shown;
            }
    EXPECT_GT(shown, 300);
    // The corner pad shows at the bottom edge and at the right edge...
    EXPECT_EQ(at(1023, 6), at(9, 6));     // 5 rows from the copy at row 1028
    EXPECT_EQ(at(4, 1023), at(4, 13));    // 7 columns from the copy at column 1030
    EXPECT_NE(at(1023, 6), generatedPixel(bare.image, 1023, 6));
    // ...but not in the opposite corner, which a diagonal copy would reach.
    EXPECT_EQ(at(1023, 1023), generatedPixel(bare.image, 1023, 1023));
    EXPECT_NE(at(1023, 1023), at(9, 13));
}
