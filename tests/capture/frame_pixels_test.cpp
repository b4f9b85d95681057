/*
 * Tests the picture operations of a capture: turning rows over, enlarging, dropping alpha,
 * shrinking, and writing and reading PNG files. The helper coordinates paints each pixel with its
 * own position and at looks a pixel up, so a pixel that lands in the wrong place shows where it
 * came from.
 */
#include <gtest/gtest.h>

#include <string>

#include "capture/frame_pixels.h"
#include "png/png_file.h"
#include "tests/support/temp_dir.h"

namespace {

// A picture whose every channel says where it is: (x, y, channel index).
png::Picture coordinates(int32_t w, int32_t h, int32_t channels)
{
    // Positions are stored in a byte, so they repeat past 255: in a 512 wide picture x = 300 is
    // stored as 44. Channels 2 and 3 are a constant 202 and 203.
    png::Picture p;
    p.width = w;
    p.height = h;
    p.channels = channels;
    p.pixels.resize(static_cast<size_t>(w * h * channels));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t c = 0; c < channels; ++c)
                p.pixels[static_cast<size_t>((y * w + x) * channels + c)] = static_cast<uint8_t>(c == 0 ? x : c == 1 ? y : 200 + c);
    return p;
}

// Gives the first channel of pixel (x, y). The pointer leads into p.pixels, so it lasts only while
// that picture lives and its vector is not resized.
const uint8_t* at(const png::Picture& p, int32_t x, int32_t y)
{
    return &p.pixels[static_cast<size_t>((y * p.width + x) * p.channels)];
}

TEST(FramePixels, FlipPutsTheBottomRowOnTop)
{
    // One row has nothing to swap, five rows leave the middle one in place, and 256 is the most
    // rows that a byte can number apart.
    for (int32_t h : {1, 2, 5, 256}) {
        png::Picture p = coordinates(3, h, 4);
        capture::flipRows(p);
        for (int32_t y = 0; y < h; ++y) {
            EXPECT_EQ(at(p, 2, y)[0], 2);
            EXPECT_EQ(at(p, 2, y)[1], h - 1 - y) << "row " << y << " of " << h;
        }
    }
}

TEST(FramePixels, WholeFactorRepeatsEachPixelInABlock)
{
    const png::Picture src = coordinates(4, 3, 4);
    const png::Picture big = capture::upscaleNearest(src, 8, 6);
    ASSERT_EQ(big.width, 8);
    ASSERT_EQ(big.height, 6);
    ASSERT_EQ(big.pixels.size(), 8u * 6u * 4u);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            EXPECT_EQ(at(big, x, y)[0], x / 2);
            EXPECT_EQ(at(big, x, y)[1], y / 2);
            EXPECT_EQ(at(big, x, y)[3], 203);
        }
}

TEST(FramePixels, AnySizeTakesTheNearestSourcePixelToTheLeftAndAbove)
{
    const png::Picture src = coordinates(512, 256, 3);
    const png::Picture out = capture::upscaleNearest(src, 1280, 720);
    for (int32_t y : {0, 1, 2, 359, 719})
        for (int32_t x : {0, 1, 2, 3, 640, 1279}) {
            // The last column takes 1279 * 512 / 1280 = 511, which a byte holds as 255; the
            // expected value goes through the same cast.
            EXPECT_EQ(at(out, x, y)[0], static_cast<uint8_t>(x * 512 / 1280));
            EXPECT_EQ(at(out, x, y)[1], static_cast<uint8_t>(y * 256 / 720));
        }
    // The same size gives the same picture.
    EXPECT_EQ(capture::upscaleNearest(src, 512, 256).pixels, src.pixels);
}

TEST(FramePixels, DropAlphaKeepsColours)
{
    const png::Picture rgba = coordinates(5, 4, 4);
    const png::Picture rgb = capture::dropAlpha(rgba);
    ASSERT_EQ(rgb.channels, 3);
    ASSERT_EQ(rgb.pixels.size(), 5u * 4u * 3u);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x)
            for (int c = 0; c < 3; ++c) EXPECT_EQ(at(rgb, x, y)[c], at(rgba, x, y)[c]);
}

TEST(FramePixels, DownsampleAveragesBlocks)
{
    png::Picture p;
    p.width = 4;
    p.height = 2;
    p.channels = 3;
    // Two 2x2 blocks: {0, 10, 20, 31} and a flat 200.
    p.pixels = {0, 0, 0, 10, 10, 10, 200, 200, 200, 200, 200, 200,
                20, 20, 20, 31, 31, 31, 200, 200, 200, 200, 200, 200};
    // Each channel averages its own 2x2 block, which spans both rows: 0 + 10 from the first and 20
    // + 31 from the second.
    const png::Picture small = capture::downsample(p, 2);
    ASSERT_EQ(small.width, 2);
    ASSERT_EQ(small.height, 1);
    EXPECT_EQ(small.pixels, (std::vector<uint8_t>{15, 15, 15, 200, 200, 200}));  // 61 / 4 rounds to 15
}

TEST(PngFile, RoundTripsAndGivesTheSameBytesEveryTime)
{
    const png::Picture rgba = coordinates(37, 19, 4);
    const png::Picture rgb = coordinates(16, 9, 3);
    const std::string a = testTempPath("png_file_a.png");
    const std::string b = testTempPath("png_file_b.png");
    std::string error;
    // Both channel counts go through the same two paths, so the second pass also writes over files
    // that exist.
    for (const png::Picture* p : {&rgba, &rgb}) {
        ASSERT_TRUE(png::writePng(a.c_str(), *p, 6, error)) << error;
        ASSERT_TRUE(png::writePng(b.c_str(), *p, 6, error)) << error;
        png::Picture back;
        ASSERT_TRUE(png::readPng(a.c_str(), back, error)) << error;
        EXPECT_EQ(back.width, p->width);
        EXPECT_EQ(back.height, p->height);
        EXPECT_EQ(back.channels, p->channels);
        EXPECT_EQ(back.pixels, p->pixels);
        png::Picture again;
        ASSERT_TRUE(png::readPng(b.c_str(), again, error)) << error;
        EXPECT_EQ(again.pixels, back.pixels);
    }
    std::remove(a.c_str());
    std::remove(b.c_str());
}

TEST(PngFile, ReportsWhatFails)
{
    std::string error;
    png::Picture p = coordinates(4, 4, 4);
    EXPECT_FALSE(png::writePng("/nonexistent/folder/x.png", p, 6, error));
    // The path and the system's reason.
    EXPECT_EQ(error, "cannot write /nonexistent/folder/x.png: No such file or directory");
    // 4 x 4 x 4 needs 64 bytes and 63 are left, so the buffer no longer matches the fields and the
    // writer refuses.
    p.pixels.pop_back();
    EXPECT_FALSE(png::writePng(testTempPath("short.png").c_str(), p, 6, error));
    png::Picture back;
    EXPECT_FALSE(png::readPng("/nonexistent.png", back, error));
    const std::string notPng = testTempPath("not_a_png.png");
    std::FILE* f = std::fopen(notPng.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The file opens, so the failure has to come from its first bytes, which are not the PNG
    // signature.
    std::fputs("GIF89a and more bytes", f);
    std::fclose(f);
    EXPECT_FALSE(png::readPng(notPng.c_str(), back, error));
    EXPECT_NE(error.find("is not a PNG"), std::string::npos);
    std::remove(notPng.c_str());
}

}  // namespace
