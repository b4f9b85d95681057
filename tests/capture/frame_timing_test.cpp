#include <gtest/gtest.h>

#include <cmath>

#include "capture/frame_timing.h"

namespace {

TEST(FrameTiming, FrameTimesAreFlooredFromTheStart)
{
    const struct {
        int64_t frame;
        int32_t fps, startMs, timeMs;
    } cases[] = {
        {0, 60, 0, 0},       {1, 60, 0, 16},     {2, 60, 0, 33},      {3, 60, 0, 50},  {59, 60, 0, 983},
        {60, 60, 0, 1000},   {4199, 60, 0, 69983}, {1, 10, 0, 100},   {7, 30, 0, 233}, {1, 7, 0, 142},
        {3, 24, 1500, 1625}, {0, 60, 33500, 33500}, {1000000, 60, 0, 16666666},
    };
    for (const auto& c : cases) EXPECT_EQ(capture::frameTimeMs(c.frame, c.fps, c.startMs), c.timeMs) << c.frame << "@" << c.fps;
}

TEST(FrameTiming, RangeHoldsTheFramesBeforeItsEnd)
{
    const struct {
        int32_t startMs, endMs, fps;
        int64_t frames;
    } cases[] = {
        {0, 500, 10, 5},   {0, 70000, 60, 4200}, {0, 1, 60, 1},     {0, 16, 60, 1},    {0, 17, 60, 2},
        {0, 1000, 7, 7},   {0, 1001, 7, 8},      {1500, 2000, 24, 12}, {100, 100, 60, 0}, {200, 100, 60, 0},
    };
    for (const auto& c : cases) {
        const int64_t n = capture::framesBefore(c.startMs, c.endMs, c.fps);
        EXPECT_EQ(n, c.frames) << c.startMs << ".." << c.endMs << "@" << c.fps;
        // The last frame lies inside the range, the next one does not.
        if (n > 0) {
            EXPECT_LT(capture::frameTimeMs(n - 1, c.fps, c.startMs), c.endMs);
        }
        EXPECT_GE(capture::frameTimeMs(n, c.fps, c.startMs), c.endMs);
    }
}

// The scene's clock reads the play position back as whole milliseconds; it
// must read every frame's time exactly, however the seconds are rounded.
TEST(FrameTiming, PlayPositionReadsBackAsTheFrameTime)
{
    for (int32_t rate : {44100, 48000, 22050, 8000}) {
        for (int32_t t = 0; t <= 200000; ++t) {
            const int64_t s = capture::samplesThrough(t, rate);
            ASSERT_EQ(capture::positionMs(s, rate), t) << t << " ms at " << rate;
            // Other ways to turn sound frames into milliseconds agree.
            ASSERT_EQ(static_cast<int32_t>(static_cast<double>(s) * 1000.0 / rate), t) << t;
            ASSERT_EQ(static_cast<int32_t>(static_cast<double>(s * 4) / (rate * 4.0) * 1000.0), t) << t << " in bytes";
        }
    }
}

TEST(FrameTiming, SoundFramesOfARange)
{
    EXPECT_EQ(capture::samplesBefore(0, 44100), 0);
    EXPECT_EQ(capture::samplesBefore(500, 44100), 22050);
    EXPECT_EQ(capture::samplesBefore(1, 44100), 45);  // 44.1 rounded up
    EXPECT_EQ(capture::samplesBefore(70000, 44100), 3087000);
    EXPECT_EQ(capture::samplesThrough(0, 44100), 1);
    EXPECT_EQ(capture::samplesThrough(1, 44100), 45);
    EXPECT_EQ(capture::samplesThrough(10, 44100), 442);
    // The sound pulled for a frame never reaches past the range's end, even
    // for a frame one millisecond before it.
    for (int32_t rate : {44100, 48000, 22050})
        for (int32_t t = 0; t < 3000; ++t) ASSERT_LE(capture::samplesThrough(t, rate), capture::samplesBefore(t + 1, rate)) << t;
}

}  // namespace
