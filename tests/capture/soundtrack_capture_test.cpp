#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/music_track.h"
#include "capture/frame_timing.h"
#include "capture/soundtrack_capture.h"
#include "shell/frame_clock.h"
#include "tests/support/sound_files.h"

namespace {

constexpr int32_t rate = capture::SoundtrackCapture::rate;

class SoundtrackCaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = soundfiles::tempPath("capture_track.mod");
        ASSERT_TRUE(soundfiles::writeSquareModule(path_));
    }
    void TearDown() override
    {
        audio::engine().shutdown();
        std::remove(path_.c_str());
    }
    // The engine offline, then the track started on it, as the scene starts
    // its soundtrack.
    void start(capture::SoundtrackCapture& sound, audio::MusicTrack& track)
    {
        std::string error;
        ASSERT_TRUE(sound.open(error)) << error;
        ::testing::internal::CaptureStdout();
        track.play(path_.c_str());
        ::testing::internal::GetCapturedStdout();
        ASSERT_NE(track.channel, 0u);
        sound.follow(&track);
    }

    std::string path_;
};

double rms(const std::vector<int16_t>& s, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from * 2; i < to * 2; ++i) sum += double(s[i]) * s[i];
    return to > from ? std::sqrt(sum / double((to - from) * 2)) : 0.0;
}

// Sound pulled to each frame's time puts the scene's clock on that time.
TEST_F(SoundtrackCaptureTest, ClockReadsEveryFrameTime)
{
    for (int32_t fps : {60, 30, 24, 7}) {
        SCOPED_TRACE(::testing::Message() << fps << " fps");
        capture::SoundtrackCapture sound;
        audio::MusicTrack track;
        start(sound, track);
        EXPECT_EQ(sound.lengthMs(), 7680);
        std::vector<int16_t> samples;
        std::string error;
        for (int64_t n = 0; capture::frameTimeMs(n, fps, 0) < 7600; ++n) {
            const int32_t t = capture::frameTimeMs(n, fps, 0);
            ASSERT_TRUE(sound.pullTo(capture::samplesThrough(t, rate), samples, error)) << error;
            base::FrameClock clock;
            clock.timeMs = -1;
            track.syncClock(clock);
            ASSERT_EQ(clock.timeMs, t) << "frame " << n;
        }
        EXPECT_EQ(static_cast<int64_t>(samples.size()), sound.pulled() * 2);
        sound.close();
    }
}

TEST_F(SoundtrackCaptureTest, SameSoundEveryRunWhateverTheSteps)
{
    std::vector<int16_t> runs[2];
    for (int run = 0; run < 2; ++run) {
        capture::SoundtrackCapture sound;
        audio::MusicTrack track;
        start(sound, track);
        std::string error;
        // Different step sizes on the two runs: the sound does not depend on them.
        const int64_t step = run == 0 ? 735 : 4410;
        for (int64_t total = step; total <= 2 * rate; total += step) ASSERT_TRUE(sound.pullTo(total, runs[run], error));
        ASSERT_TRUE(sound.pullTo(2 * rate, runs[run], error));
        sound.close();
    }
    ASSERT_EQ(runs[0].size(), size_t(4 * rate));
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_GT(rms(runs[0], 0, 2 * rate), 1000.0);  // the square note sounds
}

// The farewell as the capture runs it: frames drawn inside its waits see the
// clock slow down with the pitch; it ends in silence after 500 ms.
TEST_F(SoundtrackCaptureTest, FarewellSlowsTheClockAndEndsInSilence)
{
    capture::SoundtrackCapture sound;
    audio::MusicTrack track;
    start(sound, track);
    std::vector<int16_t> samples;
    std::string error;
    ASSERT_TRUE(sound.pullTo(capture::samplesBefore(2000, rate), samples, error));
    const int64_t fadeStart = sound.pulled();
    int64_t elapsedMs = 0;
    std::vector<int32_t> clockEvery50ms;
    sound.farewell(audio::farewell, [&](uint32_t ms) {
        for (uint32_t i = 0; i < ms; ++i) {
            ++elapsedMs;
            ASSERT_TRUE(sound.pullTo(fadeStart + elapsedMs * rate / 1000, samples, error));
            if (elapsedMs % 50 == 0) {
                base::FrameClock clock;
                track.syncClock(clock);
                clockEvery50ms.push_back(clock.timeMs);
            }
        }
    });
    EXPECT_EQ(sound.pulled() - fadeStart, rate / 2);
    ASSERT_EQ(clockEvery50ms.size(), 10u);
    // 50 ms of output moves the soundtrack less and less far.
    int32_t previous = 2000, previousStep = 51;
    for (int32_t t : clockEvery50ms) {
        EXPECT_LT(t - previous, previousStep) << t;
        previousStep = t - previous;
        previous = t;
    }
    EXPECT_LT(clockEvery50ms.back(), 2000 + 500 / 2 + 10);  // the rate fell linearly to almost nothing
    // Full before the fade, a whisper in its last 10 ms.
    const double full = rms(samples, size_t(fadeStart), size_t(fadeStart + rate / 4));
    EXPECT_GT(full, 1000.0);
    EXPECT_LT(rms(samples, size_t(fadeStart + rate / 2 - rate / 100), size_t(fadeStart + rate / 2)), 0.05 * full);
    // Afterwards: silence.
    std::vector<int16_t> after;
    ASSERT_TRUE(sound.pullTo(sound.pulled() + rate / 10, after, error));
    EXPECT_EQ(rms(after, 0, size_t(rate / 10)), 0.0);
}

TEST_F(SoundtrackCaptureTest, WithoutATrackTheSoundIsSilenceOfTheLengthAsked)
{
    capture::SoundtrackCapture sound;
    std::string error;
    ASSERT_TRUE(sound.open(error)) << error;
    sound.follow(nullptr);
    EXPECT_EQ(sound.channel(), 0u);
    EXPECT_EQ(sound.lengthMs(), -1);
    std::vector<int16_t> samples(4, 7);
    ASSERT_TRUE(sound.pullTo(22050, samples, error));
    ASSERT_EQ(samples.size(), 4u + 44100u);
    EXPECT_EQ(samples[3], 7);
    EXPECT_EQ(rms(samples, 2, 22052), 0.0);
    // Pulling to where it already is adds nothing.
    ASSERT_TRUE(sound.pullTo(100, samples, error));
    EXPECT_EQ(samples.size(), 4u + 44100u);
    // The farewell without a track ends at once.
    int waits = 0;
    sound.farewell(audio::farewell, [&](uint32_t) { ++waits; });
    EXPECT_LE(waits, 1);
}

}  // namespace
