#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "png/png_file.h"
#include "models/model.h"
#include "base/image.h"
#include "textures/procedural_textures.h"
#include "models/trace_paths.h"
#include "models/trace_tables.h"

// The sparks run along the traces painted into the board: a spark's place,
// found the way the frame draw finds it, meets the board's top face where
// the board file's own texture coordinates pick the trace it follows.
namespace {

struct TexCoord {
    float u = 0, v = 0;
};

// The top face's texture coordinate at board point (x, z), interpolated in
// the triangle of the fan that holds it, as GL draws the surface.
std::optional<TexCoord> topFaceTexCoord(const models::Model& board, float x, float z)
{
    for (const models::ModelObject& object : board.objects) {
        for (const models::ModelSurface& surface : object.surfaces) {
            if (surface.normal.y < 0.99f || surface.refs.size() < 3) continue;
            auto corner = [&](size_t i) {
                const models::SurfaceRef& r = surface.refs[i];
                const base::Vec3 p = object.vertices[static_cast<size_t>(r.vertexIndex)].position + object.location;
                return std::pair<base::Vec3, TexCoord>{p, {r.u, r.v}};
            };
            const auto [p0, t0] = corner(0);
            if (std::fabs(p0.y) > 1e-6f) continue;
            for (size_t i = 1; i + 1 < surface.refs.size(); ++i) {
                const auto [p1, t1] = corner(i);
                const auto [p2, t2] = corner(i + 1);
                const double d = double(p1.x - p0.x) * (p2.z - p0.z) - double(p2.x - p0.x) * (p1.z - p0.z);
                if (d == 0) continue;
                const double a = ((x - p0.x) * double(p2.z - p0.z) - (p2.x - p0.x) * double(z - p0.z)) / d;
                const double b = ((p1.x - p0.x) * double(z - p0.z) - (x - p0.x) * double(p1.z - p0.z)) / d;
                if (a < -1e-6 || b < -1e-6 || a + b > 1 + 1e-6) continue;
                return TexCoord{static_cast<float>(t0.u + a * (t1.u - t0.u) + b * (t2.u - t0.u)),
                                static_cast<float>(t0.v + a * (t1.v - t0.v) + b * (t2.v - t0.v))};
            }
        }
    }
    return std::nullopt;
}

int wrap1024(double texel) { return ((static_cast<int>(std::floor(texel)) % 1024) + 1024) % 1024; }

class BoardTraces : public ::testing::Test {
protected:
    void SetUp() override
    {
        board_.load(INVITE_BINARY_DIR "/data/data2.dat", "");
        ASSERT_FALSE(board_.objects.empty()) << "the build writes data/data2.dat";
        image_ = base::makeOwnedImage(1024, 1024);
        ASSERT_EQ(image_.count, 1024 * 1024);
        textures::paintBoardImage(image_, models::padPointTable(), models::tracePointTable(), models::traceLinkTable());
    }
    void TearDown() override { base::releaseImage(image_); }

    // Where the spark at distance d along path p meets the board: its
    // doubled point placed as the sparks are placed, then taken into the
    // board's own frame (the board is drawn at (-10.2, 0, 17.5) + (-3.5, 0, -8)).
    struct Hit {
        base::Vec3 doubled;
        float x = 0, z = 0;   // board frame
        int row = 0, column = 0;
        bool onTop = false;
    };
    Hit hitAt(int p, float d) const
    {
        Hit h;
        h.doubled = models::pointAtDistance(points_, paths_, p, d);
        const float s = 1.0f / 1024;
        const base::Vec3 e = board_.extent;
        const float worldX = h.doubled.x * s * e.x / 4 - 48.2f - 3.5f;
        const float worldZ = h.doubled.z * s * e.z / 4 - 8.5f - 8.0f;
        h.x = worldX - (-10.2f - 3.5f);
        h.z = worldZ - (17.5f - 8.0f);
        const std::optional<TexCoord> tc = topFaceTexCoord(board_, h.x, h.z);
        h.onTop = tc.has_value();
        if (tc) {
            h.column = wrap1024(tc->u * 1024.0);
            h.row = wrap1024(tc->v * 1024.0);
        }
        return h;
    }
    uint32_t pixel(const Hit& h) const { return image_.at(h.row, h.column); }

    // Distance in texels from a doubled point to the nearest pad centre,
    // counting the copies one texture away in each direction.
    double padDistance(const base::Vec3& doubled) const
    {
        const base::IntPairTable pads = models::padPointTable();
        double best = 1e9;
        for (int32_t k = 0; k < pads.count; ++k) {
            const double dr = std::remainder(doubled.z - 2.0 * pads.first(k), 1024.0);
            const double dc = std::remainder(doubled.x - 2.0 * pads.second(k), 1024.0);
            best = std::min(best, std::hypot(dr, dc));
        }
        return best;
    }

    models::Model board_;
    base::RgbaImage image_{};
    base::IntPairTable points_ = models::tracePointTable();
    base::IntGrid paths_ = models::tracePathGrid();
};

// FNV-1a over 32-bit words, each taken least significant byte first, after
// the number of words: the same on every machine.
template <typename Word>
uint64_t checksum(const Word* words, int32_t count)
{
    uint64_t hash = 0xcbf29ce484222325u;
    auto add = [&hash](uint32_t word) {
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (word >> shift) & 0xffu;
            hash *= 0x100000001b3u;
        }
    };
    add(static_cast<uint32_t>(count));
    for (int32_t i = 0; i < count; ++i) add(static_cast<uint32_t>(words[i]));
    return hash;
}

#ifndef _WIN32
// The board as an opaque RGB picture, to look at.
png::Picture boardPicture(const base::RgbaImage& image)
{
    png::Picture p{image.columns, image.rows, 3, {}};
    for (int32_t r = 0; r < image.rows; ++r)
        for (int32_t c = 0; c < image.columns; ++c)
            for (int shift = 0; shift < 24; shift += 8) p.pixels.push_back(static_cast<uint8_t>(image.at(r, c) >> shift));
    return p;
}
#endif

constexpr uint32_t red(uint32_t px) { return px & 0xff; }
constexpr uint32_t alpha(uint32_t px) { return px >> 24; }

}  // namespace

TEST_F(BoardTraces, BoardHasTheExtentThatPutsTheFootprintOnTheOrigin)
{
    // The footprint's centre, doubled (323, 1514), lands on the world origin
    // exactly when E.x = 51.7 * 4096 / 1514 and E.z = 16.5 * 4096 / 323.
    EXPECT_NEAR(board_.extent.x, 139.870f, 0.001f);
    EXPECT_NEAR(board_.extent.z, 209.238f, 0.001f);
    EXPECT_GT(board_.extent.y, 0.2f);
    EXPECT_LT(board_.extent.y, 2.0f);
    const float s = 1.0f / 1024;
    EXPECT_NEAR(1514 * s * board_.extent.x / 4 - 51.7f, 0.0f, 1e-3f);
    EXPECT_NEAR(323 * s * board_.extent.z / 4 - 16.5f, 0.0f, 1e-3f);
}

TEST_F(BoardTraces, TopFaceMapsEachTracePointOntoItsOwnTexel)
{
    // A doubled point (X, Y) is painted at row 2x = X, column Y - 600, then
    // flipped to row 1023 - X.
    for (int p = 0; p < 8; ++p) {
        const float length = models::pathLength(points_, paths_, p);
        for (float d = 0; d < length; d += 7.5f) {
            const Hit h = hitAt(p, d);
            ASSERT_TRUE(h.onTop) << "path " << p << " at " << d << " runs off the board";
            const double row = 1023.0 - h.doubled.z, column = h.doubled.x - 600.0;
            EXPECT_NEAR(std::remainder(h.row + 0.5 - row - 0.5, 1024.0), 0.0, 0.51) << "path " << p << " d " << d;
            EXPECT_NEAR(std::remainder(h.column + 0.5 - column - 0.5, 1024.0), 0.0, 0.51) << "path " << p << " d " << d;
        }
    }
}

TEST_F(BoardTraces, SparksRunOnBrightTraceAndEndInPadHoles)
{
    int offTrace = 0;
    for (int p = 0; p < 8; ++p) {
        const float length = models::pathLength(points_, paths_, p);
        for (float d = 0; d <= length; d += 2.0f) {
            const Hit h = hitAt(p, d);
            ASSERT_TRUE(h.onTop);
            // Pads are painted over the traces; their rings are dimmer.
            if (padDistance(h.doubled) < 24) continue;
            const uint32_t px = pixel(h);
            // The trace's centre (red 0x8c, clear) or one of the bright
            // background spots that the painter never paints a trace over.
            const bool bright = (red(px) >= 0x80 && alpha(px) <= 0x20) || red(px) >= 0x8c;
            if (p == 3 && d > 20 && d < 66) {
                // Path 3 cuts the corner at point 130 (51 straight to 131
                // where the traces run 51 - 130 - 131), up to 10 texels off
                // the painted line.
                offTrace += bright ? 0 : 1;
                continue;
            }
            EXPECT_TRUE(bright) << "path " << p << " at " << d << ": pixel " << std::hex << px;
        }
        // Start and end stand on pads: the spark sits in the drilled hole.
        for (float d : {0.0f, length}) {
            const uint32_t px = pixel(hitAt(p, d));
            EXPECT_LE(red(px), 0x10u) << "path " << p << " end at " << d;
            EXPECT_GE(alpha(px), 0xe0u) << "path " << p << " end at " << d;
        }
    }
    EXPECT_GT(offTrace, 0) << "the cut corner of path 3 is where the traces say it is";
}

// The trace network is data: a changed point or link would paint a wrong
// trace and send a spark along it, and nothing above would notice unless it
// lies on a path. Every entry is pinned by these checksums, taken once from
// the tables as designed; the painted board's was taken after looking at it
// (written to the build folder whenever it no longer matches).
TEST_F(BoardTraces, EveryTableEntryAndThePaintedBoardArePinned)
{
    const base::IntPairTable pads = models::padPointTable();
    const base::IntPairTable points = models::tracePointTable();
    const base::IntPairTable links = models::traceLinkTable();
    const base::IntGrid grid = models::tracePathGrid();
    struct Pinned {
        const char* name;
        uint64_t actual;
        uint64_t expected;
    };
    const Pinned pinned[] = {
        {"pad points", checksum(pads.pairs, 2 * pads.count), 0x08dac6434eb2dd0eu},
        {"trace points", checksum(points.pairs, 2 * points.count), 0x3df9a791c4ef9bcdu},
        {"trace links", checksum(links.pairs, 2 * links.count), 0x270e17703fd73e26u},
        {"trace paths", checksum(grid.pixels, grid.count), 0xcc8342fd2ee578c1u},
        {"painted board", checksum(image_.pixels, image_.count), 0x056163bfede32572u},
    };
    for (const Pinned& p : pinned) EXPECT_EQ(p.actual, p.expected) << p.name << std::hex << ": 0x" << p.actual;
    EXPECT_EQ(pads.count, 69);
    EXPECT_EQ(points.count, 153);
    EXPECT_EQ(links.count, 125);
    EXPECT_EQ(grid.rows, 8);
    EXPECT_EQ(grid.columns, 16);
#ifndef _WIN32
    // On Linux a changed board is also written out, to be looked at.
    if (pinned[4].actual != pinned[4].expected) {
        const std::string path = INVITE_BINARY_DIR "/tests/board_texture_actual.png";
        std::string error;
        EXPECT_TRUE(png::writePng(path.c_str(), boardPicture(image_), 6, error)) << error;
        ADD_FAILURE() << "the painted board is in " << path;
    }
#endif
}
