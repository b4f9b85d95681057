#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "capture/frame_pixels.h"
#include "capture/picture_compare.h"

namespace {

struct Disc {
    float x, y, radius;
    uint8_t r, g, b;
};

// A frame-sized stand-in: a smooth sky-like gradient with an anti-aliased
// disc (a model) on it.
png::Picture scene(const Disc& disc)
{
    png::Picture p;
    p.width = 512;
    p.height = 256;
    p.channels = 4;
    p.pixels.resize(512 * 256 * 4);
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 512; ++x) {
            uint8_t* q = &p.pixels[static_cast<size_t>((y * 512 + x) * 4)];
            const float d = std::hypot(static_cast<float>(x) + 0.5f - disc.x, static_cast<float>(y) + 0.5f - disc.y);
            const float cover = std::clamp(disc.radius - d + 0.5f, 0.0f, 1.0f);
            const float sky[3] = {20.0f + static_cast<float>(y) * 0.3f, 40.0f + static_cast<float>(x) * 0.1f, 120.0f};
            const float ink[3] = {float(disc.r), float(disc.g), float(disc.b)};
            for (int c = 0; c < 3; ++c) q[c] = static_cast<uint8_t>(std::lround(sky[c] + (ink[c] - sky[c]) * cover));
            q[3] = 255;
        }
    return p;
}

const Disc model = {200, 128, 30, 230, 60, 40};

png::Picture withNoise(png::Picture p, int amplitude, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-amplitude, amplitude);
    for (size_t i = 0; i < p.pixels.size(); ++i)
        if (i % 4 != 3) p.pixels[i] = static_cast<uint8_t>(std::clamp(p.pixels[i] + noise(random), 0, 255));
    return p;
}

bool matches(const png::Picture& a, const png::Picture& b)
{
    return capture::withinTolerance(capture::comparePictures(a, b, capture::PictureTolerance{}.threshold), capture::PictureTolerance{});
}

TEST(PictureCompare, SamePictureIsNoDifference)
{
    const png::Picture a = scene(model);
    const capture::PictureDifference d = capture::comparePictures(a, a, 0);
    EXPECT_TRUE(d.sameSize);
    EXPECT_EQ(d.largest, 0);
    EXPECT_EQ(d.mean, 0);
    EXPECT_EQ(d.fractionOff, 0);
}

TEST(PictureCompare, RasteriserNoiseAndAOnePixelShiftPass)
{
    const png::Picture reference = scene(model);
    EXPECT_TRUE(matches(reference, withNoise(reference, 12, 1)));
    Disc nudged = model;
    nudged.x += 1;
    nudged.radius += 0.5f;
    EXPECT_TRUE(matches(reference, scene(nudged)));
    EXPECT_TRUE(matches(reference, withNoise(scene(nudged), 12, 2)));
}

TEST(PictureCompare, MovedModelWrongColourOrMissingModelFail)
{
    const png::Picture reference = scene(model);
    Disc moved = model;
    moved.x += 20;
    Disc recoloured = model;
    recoloured.r = 60;
    recoloured.g = 200;
    Disc missing = model;
    missing.radius = 0;
    for (const Disc& d : {moved, recoloured, missing}) {
        const capture::PictureDifference diff = capture::comparePictures(reference, scene(d), capture::PictureTolerance{}.threshold);
        EXPECT_FALSE(capture::withinTolerance(diff, capture::PictureTolerance{})) << diff.fractionOff;
    }
    // A wrong colour over the whole frame (channels swapped).
    png::Picture swapped = reference;
    for (size_t i = 0; i < swapped.pixels.size(); i += 4) std::swap(swapped.pixels[i], swapped.pixels[i + 2]);
    EXPECT_FALSE(matches(reference, swapped));
}

png::Picture scaled(png::Picture p, double gain, int offset = 0)
{
    for (size_t i = 0; i < p.pixels.size(); ++i)
        if (i % 4 != 3) p.pixels[i] = static_cast<uint8_t>(std::clamp(std::lround(p.pixels[i] * gain) + offset, 0L, 255L));
    return p;
}

// An even shift of the whole level moves no pixel past the outlier
// threshold, yet it is what a viewer sees first: 5 % brighter or darker, or
// 5 % more or less red, fails; so does the same shift as an offset.
TEST(PictureCompare, AnEvenShiftOfTheLevelOrOneChannelFails)
{
    const png::Picture reference = scene(model);
    for (double gain : {1.05, 0.95}) {
        const capture::PictureDifference d = capture::comparePictures(reference, scaled(reference, gain), capture::PictureTolerance{}.threshold);
        EXPECT_EQ(d.fractionOff, 0) << gain;
        EXPECT_FALSE(capture::withinTolerance(d, capture::PictureTolerance{})) << gain;
    }
    for (int offset : {13, -13}) EXPECT_FALSE(matches(reference, scaled(reference, 1, offset))) << offset;
    for (double gain : {1.05, 0.95}) {
        png::Picture tinted = reference;
        for (size_t i = 0; i < tinted.pixels.size(); i += 4)
            tinted.pixels[i] = static_cast<uint8_t>(std::min(255L, std::lround(tinted.pixels[i] * gain)));
        const capture::PictureDifference d = capture::comparePictures(reference, tinted, capture::PictureTolerance{}.threshold);
        EXPECT_GT(std::fabs(d.meanShift[0]), 1.0) << gain;
        EXPECT_EQ(d.meanShift[1], 0) << gain;
        EXPECT_FALSE(capture::withinTolerance(d, capture::PictureTolerance{})) << gain;
    }
    // What the rasteriser does between runs and versions stays inside: a
    // level of rounding on every pixel, up or down.
    EXPECT_TRUE(matches(reference, scaled(reference, 1, 1)));
    EXPECT_TRUE(matches(reference, scaled(reference, 1, -1)));
}

TEST(PictureCompare, MeanShiftIsSignedPerChannelAndTheLevelIsBothMeans)
{
    png::Picture a = scene(model), b = a;
    for (size_t i = 0; i < b.pixels.size(); i += 4) {
        b.pixels[i] = static_cast<uint8_t>(b.pixels[i] + 2);       // red up by 2 (no pixel is near 255)
        b.pixels[i + 2] = static_cast<uint8_t>(b.pixels[i + 2] - 3); // blue down by 3 (all at least 40)
    }
    const capture::PictureDifference d = capture::comparePictures(a, b, 40);
    EXPECT_DOUBLE_EQ(d.meanShift[0], -2);
    EXPECT_DOUBLE_EQ(d.meanShift[1], 0);
    EXPECT_DOUBLE_EQ(d.meanShift[2], 3);
    EXPECT_DOUBLE_EQ(d.meanLevel[2], capture::comparePictures(b, b, 40).meanLevel[2] + 1.5);
}

// The mean can stay while the picture changes: the same pixels with less
// contrast have about the same mean level but another mix of dark and light.
TEST(PictureCompare, LessContrastAtTheSameMeanFailsByTheHistogram)
{
    png::Picture a, b;
    a.width = b.width = 64;
    a.height = b.height = 64;
    a.channels = b.channels = 3;
    for (int32_t i = 0; i < 64 * 64; ++i) {
        const uint8_t dark = (i / 64 + i % 64) % 2 == 0;
        for (int c = 0; c < 3; ++c) {
            a.pixels.push_back(dark ? 40 : 216);   // a checkerboard, mean 128
            b.pixels.push_back(dark ? 100 : 156);  // the same, flatter
        }
    }
    const capture::PictureDifference d = capture::comparePictures(a, b, 80);
    EXPECT_EQ(d.fractionOff, 0);
    EXPECT_EQ(d.meanShift[0], 0);
    EXPECT_DOUBLE_EQ(d.histogramShift, 1.0);
    EXPECT_FALSE(capture::withinTolerance(d, capture::PictureTolerance{}));
}

// A blur lost or added moves every pixel of a fine texture a little and
// none far, and keeps the mean: only a bound on the mean difference sees it,
// which a full-size part sets and a reduced frame (where the reduction
// averages the same change away) leaves open.
TEST(PictureCompare, ABlurLostShowsOnlyInTheMeanDifference)
{
    png::Picture sharp, soft;
    sharp.width = soft.width = 128;
    sharp.height = soft.height = 64;
    sharp.channels = soft.channels = 3;
    for (int32_t i = 0; i < 128 * 64; ++i)
        for (int c = 0; c < 3; ++c) {
            sharp.pixels.push_back(i % 2 == 0 ? 100 : 124);   // fine stripes
            soft.pixels.push_back(112);                       // the same, blurred
        }
    const capture::PictureDifference d = capture::comparePictures(sharp, soft, capture::PictureTolerance{}.threshold);
    EXPECT_EQ(d.fractionOff, 0);
    EXPECT_EQ(d.meanShift[1], 0);
    EXPECT_DOUBLE_EQ(d.mean, 12);
    EXPECT_TRUE(capture::withinTolerance(d, capture::PictureTolerance{}));
    capture::PictureTolerance part;
    part.meanDifference = 4;
    EXPECT_FALSE(capture::withinTolerance(d, part));
    EXPECT_TRUE(capture::withinTolerance(capture::comparePictures(sharp, sharp, part.threshold), part));
    // Reduced, the stripes average out to the blurred picture itself.
    EXPECT_EQ(capture::comparePictures(capture::downsample(sharp, 2), capture::downsample(soft, 2), part.threshold).mean, 0);
}

TEST(PictureCompare, DownsampledFramesCompareLikeTheFullOnes)
{
    const png::Picture reference = capture::downsample(scene(model), 4);
    EXPECT_TRUE(matches(reference, capture::downsample(withNoise(scene(model), 12, 3), 4)));
    Disc moved = model;
    moved.y -= 20;
    EXPECT_FALSE(matches(reference, capture::downsample(scene(moved), 4)));
}

TEST(PictureCompare, DifferentSizesNeverMatch)
{
    const png::Picture a = scene(model);
    const png::Picture b = capture::downsample(a, 2);
    const capture::PictureDifference d = capture::comparePictures(a, b, 255);
    EXPECT_FALSE(d.sameSize);
    EXPECT_FALSE(capture::withinTolerance(d, capture::PictureTolerance{}));
    EXPECT_TRUE(capture::differencePicture(a, b).pixels.empty());
}

TEST(PictureCompare, DifferencePictureShowsWhereAndHowMuch)
{
    const png::Picture a = scene(model);
    Disc moved = model;
    moved.x += 100;
    const png::Picture diff = capture::differencePicture(a, scene(moved));
    ASSERT_EQ(diff.width, 512);
    ASSERT_EQ(diff.channels, 3);
    auto red = [&](int x, int y) { return diff.pixels[static_cast<size_t>((y * 512 + x) * 3)]; };
    EXPECT_EQ(red(10, 10), 0);     // sky: no difference
    EXPECT_EQ(red(200, 128), 255); // the old place, brightened to full
    EXPECT_EQ(red(300, 128), 255); // the new one
}

}  // namespace
