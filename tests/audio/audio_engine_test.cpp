/*
 * Checks AudioEngine by measuring the sound it mixes. Each test makes an engine of its own; all
 * but the device test run it offline, where sound time moves only when render is called, so
 * lengths, positions and slide ends can be checked to the frame without waiting. Sounds are
 * written to temporary files, opened as a stream or a module, played, and judged by pitch, level
 * and position. In the device test SDL's dummy driver takes the blocks by itself, so that test
 * polls the device's timing instead.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <SDL.h>

#include "audio/audio_engine.h"
#include "audio/fade_out.h"
#include "tests/support/sound_files.h"
#include "tests/support/temp_sound_files.h"

namespace {

using audio::AudioEngine;
using audio::AudioError;
using audio::Output;

constexpr uint32_t rate = 44100;

class AudioEngineTest : public ::testing::Test {
protected:
    // Gives interleaved stereo, two floats a frame, and expects the full count even when nothing
    // plays. It suits offline engines only: one on a device renders 0 frames here.
    static std::vector<float> render(AudioEngine& engine, size_t frames)
    {
        std::vector<float> out(frames * 2);
        EXPECT_EQ(engine.render(out.data(), frames), frames);
        return out;
    }

    TempSoundFiles files_;
};

// An http or https address, in either letter case, is recognised but refused with noNetwork.
// Everything else is notUrl, even a file that exists, so this call does not fall back to opening
// files.
TEST_F(AudioEngineTest, UrlStreamsOpenOnlyHttpAndNeverReachTheNetwork)
{
    AudioEngine engine;
    ASSERT_TRUE(engine.init(Output::offline, rate));
    const std::string existing = files_.tone("local.wav", {});
    const struct {
        std::string url;
        AudioError error;
    } cases[] = {
        {"http://example.org/music.ogg", AudioError::noNetwork},
        {"HTTPS://example.org/music.ogg", AudioError::noNetwork},
        {existing, AudioError::notUrl},
        {"data/data6.dat", AudioError::notUrl},
        {"ftp://example.org/music.ogg", AudioError::notUrl},
        {"http:/x", AudioError::notUrl},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine.openUrlStream(c.url.c_str(), audio::flag::loop), 0u) << c.url;
        EXPECT_EQ(engine.lastError(), c.error) << c.url;
    }
    EXPECT_EQ(engine.openUrlStream(nullptr, 0), 0u);
}

// Each file is one second of a 1000 Hz mono tone at its own rate. Half a second is rendered, so
// the sound, which does not loop, cannot end within the measurement.
TEST_F(AudioEngineTest, StreamsAtOtherRatesKeepTheirPitchAndLevel)
{
    for (int fileRate : {22050, 32000, 48000, 96000}) {
        SCOPED_TRACE(fileRate);
        AudioEngine engine;
        ASSERT_TRUE(engine.init(Output::offline, rate));
        const uint32_t ch = engine.openFileStream(files_.tone("rate.wav", {fileRate, 1, fileRate, 1000.0, 0.5}).c_str(), 0);
        ASSERT_NE(ch, 0u);
        // The frequency attribute starts as the file's own rate, not the engine's.
        EXPECT_DOUBLE_EQ(engine.attribute(ch, audio::Attribute::frequency), fileRate);
        ASSERT_TRUE(engine.play(ch, false));
        const std::vector<float> sound = render(engine, rate / 2);
        EXPECT_NEAR(soundfiles::pitchHz(sound, 100, rate / 2, rate), 1000.0, 0.5);
        EXPECT_NEAR(soundfiles::pitchHz(sound, 100, rate / 2, rate, 1), 1000.0, 0.5);   // mono on both sides
        // A sine's RMS is its amplitude over the square root of 2, here about 0.354. The first 100
        // frames are left out, as for the pitch.
        EXPECT_NEAR(soundfiles::rms(sound, 100, rate / 2), 0.5 / std::sqrt(2.0), 0.005);
    }
}

TEST_F(AudioEngineTest, SoundsThatDoNotLoopStopAtTheirEnd)
{
    AudioEngine engine;
    ASSERT_TRUE(engine.init(Output::offline, rate));
    const uint32_t stream = engine.openFileStream(files_.tone("once.wav", {44100, 2, 30000, 500.0, 0.5}).c_str(), 0);
    const uint32_t song = engine.loadModule(files_.module("once.mod").c_str(), audio::flag::prescan, 0);
    ASSERT_NE(stream, 0u);
    ASSERT_NE(song, 0u);
    const uint64_t songFrames = static_cast<uint64_t>(soundfiles::squareModuleSeconds * rate);
    EXPECT_EQ(engine.lengthBytes(song), songFrames * 4);
    engine.play(stream, false);
    engine.play(song, false);
    // One second more than the song lasts, which also covers the stream's 30000 frames (0.68 s).
    render(engine, songFrames + rate);
    EXPECT_FALSE(engine.isPlaying(stream));
    EXPECT_FALSE(engine.isPlaying(song));
    // A sound that has ended stands at its full length, here 120000 bytes; it does not go back to
    // 0.
    EXPECT_EQ(engine.positionBytes(stream), 30000u * 4);
    EXPECT_EQ(engine.positionBytes(song), songFrames * 4);
    EXPECT_EQ(soundfiles::rms(render(engine, 1000), 0, 1000), 0.0);

    // Without a scan a module's length is not known, and its position runs on.
    const uint32_t unscanned = engine.loadModule(files_.module("unscanned.mod").c_str(), audio::flag::loop, 0);
    EXPECT_EQ(engine.lengthBytes(unscanned), audio::noPosition);
    engine.play(unscanned, false);
    render(engine, songFrames + rate);
    EXPECT_EQ(engine.positionBytes(unscanned), (songFrames + rate) * 4);
}

TEST_F(AudioEngineTest, VolumeSlidesChangeTheLevelAndMinusOneStops)
{
    AudioEngine engine;
    ASSERT_TRUE(engine.init(Output::offline, rate));
    const uint32_t ch = engine.openFileStream(files_.tone("vol.wav", {44100, 2, 88200, 1000.0, 0.5}).c_str(), audio::flag::loop);
    engine.play(ch, false);
    ASSERT_TRUE(engine.slideAttribute(ch, audio::Attribute::volume, 0.5f, 100));
    EXPECT_TRUE(engine.isSliding(ch));
    // 4410 frames are exactly the slide's 100 ms, so the slide must be over at the end of this
    // render, not one block later.
    render(engine, 4410);
    EXPECT_FALSE(engine.isSliding(ch));
    EXPECT_TRUE(engine.isPlaying(ch));
    EXPECT_NEAR(soundfiles::rms(render(engine, 4410), 0, 4410), 0.25 / std::sqrt(2.0), 0.003);

    // A volume target of -1 stops the channel once the slide is done. With a length of 0 that
    // happens within the call, so the checks below come before any rendering.
    ASSERT_TRUE(engine.slideAttribute(ch, audio::Attribute::volume, -1.0f, 0));
    EXPECT_FALSE(engine.isPlaying(ch));
    EXPECT_FALSE(engine.isSliding(ch));
    const uint64_t stoppedAt = engine.positionBytes(ch);
    EXPECT_EQ(soundfiles::rms(render(engine, 1000), 0, 1000), 0.0);
    // The handle still answers after the stop, and the silent frames rendered since have not moved
    // the position.
    EXPECT_EQ(engine.positionBytes(ch), stoppedAt);

    EXPECT_FALSE(engine.slideAttribute(ch, audio::Attribute::volume, std::nanf(""), 10));
    EXPECT_EQ(engine.lastError(), AudioError::badValue);
}

TEST_F(AudioEngineTest, BadChannelsFailEveryQuery)
{
    AudioEngine engine;
    ASSERT_TRUE(engine.init(Output::offline, rate));
    // 0 is what a failed open returns; 12345 was not handed out by this engine.
    for (uint32_t ch : {0u, 12345u}) {
        EXPECT_FALSE(engine.play(ch, false));
        EXPECT_EQ(engine.lastError(), AudioError::badChannel);
        EXPECT_EQ(engine.positionBytes(ch), audio::noPosition);
        EXPECT_LT(engine.bytesToSeconds(ch, 0), 0.0);
        EXPECT_EQ(engine.lengthBytes(ch), audio::noPosition);
        EXPECT_EQ(engine.downloadPosition(ch), audio::noPosition);
        EXPECT_FALSE(engine.slideAttribute(ch, audio::Attribute::frequency, 1000.0f, 500));
        EXPECT_FALSE(engine.isSliding(ch));
    }
}

// Plays the same song on two fresh engines, once as floats and once as 16-bit samples, through the
// farewell too. Any difference between the runs beyond the rounding shows up as a mismatched
// sample.
TEST_F(AudioEngineTest, OfflineRenderIsDeterministicAndSixteenBitIsTheFloatMixRounded)
{
    const std::string song = files_.module("same.mod");
    std::vector<float> floats;
    std::vector<int16_t> shorts;
    for (int run = 0; run < 2; ++run) {
        AudioEngine engine;
        ASSERT_TRUE(engine.init(Output::offline, rate));
        const uint32_t ch = engine.loadModule(song.c_str(), audio::flag::loop | audio::flag::rampVolume, 0);
        engine.play(ch, false);
        if (run == 0) {
            floats = render(engine, 20000);
            audio::renderSlideDownAndFade(engine, ch, floats);
        } else {
            shorts.resize(20000 * 2);
            engine.render(shorts.data(), 20000);
            audio::renderSlideDownAndFade(engine, ch, shorts);
        }
    }
    ASSERT_EQ(floats.size(), shorts.size());
    // Two silent mixes would also agree, so the song must be heard first.
    ASSERT_GT(soundfiles::rms(floats, 0, floats.size() / 2), 0.1);
    for (size_t i = 0; i < floats.size(); ++i) {
        // The expected sample is clamped before it is scaled: 1.5 becomes 32767, and -1.0 becomes
        // -32767, not -32768.
        const float clamped = std::clamp(floats[i], -1.0f, 1.0f);
        ASSERT_EQ(shorts[i], static_cast<int16_t>(std::lrint(clamped * 32767.0f))) << i;
    }
}

TEST_F(AudioEngineTest, DeviceEngineRunsOnTheDummyDriverAndKeepsItsFirstInit)
{
    // A driver already chosen in the environment is kept.
    if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
    AudioEngine engine;
    ASSERT_TRUE(engine.init(Output::device, rate, 512));
    // The refused second init must leave the running device engine as it was, which the next
    // checks confirm.
    EXPECT_FALSE(engine.init(Output::offline, rate));
    EXPECT_EQ(engine.lastError(), AudioError::alreadyInitialised);
    EXPECT_FALSE(engine.isOffline());
    float buffer[2];
    // On a device the driver takes the sound, so a caller's render gets nothing.
    EXPECT_EQ(engine.render(buffer, 1), 0u);
    const uint32_t ch = engine.openFileStream(files_.tone("device.wav", {}).c_str(), audio::flag::loop);
    ASSERT_NE(ch, 0u);
    EXPECT_TRUE(engine.play(ch, false));
    // Once the device has taken a few blocks the channel is heard, and never
    // ahead of what the device has taken.
    const uint64_t startedBy = engine.deviceTiming().framesHanded;
    audio::DeviceTiming t = engine.deviceTiming();
    while (t.framesHanded < startedBy + 4 * 512) {
        SDL_Delay(1);
        t = engine.deviceTiming();
    }
    EXPECT_EQ(t.lastBlockFrames, 512u);
    EXPECT_EQ(t.framesBeyondBlock, 0u);   // the dummy driver holds nothing back
    // The position is read before the device's count. The device may take another block between
    // the two reads, which can only raise the second, so the bound below still holds.
    const uint64_t heard = engine.positionBytes(ch) / audio::bytesPerFrame;
    const uint64_t handed = engine.deviceTiming().framesHanded;
    EXPECT_GT(heard, 0u);
    EXPECT_LE(heard, handed);
    engine.shutdown();
    EXPECT_FALSE(engine.isInitialised());
    EXPECT_EQ(engine.positionBytes(ch), audio::noPosition);
}

}  // namespace
