/*
 * Checks music playback against the one shared engine, mostly with offline output, where sound
 * advances by the frames a test renders and the results repeat exactly. A case usually starts a
 * track with playOffline(), which brings the engine up first, then pulls sound through render()
 * and compares the position, the frame clock or the samples with worked-out values. Since the
 * tracks share the engine, loops over several cases shut or close it before the next start. Two
 * tests skip the offline set-up and let play() open a device itself.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/fade_out.h"
#include "audio/music_track.h"
#include "shell/frame_clock.h"
#include "tests/support/sound_files.h"
#include "tests/support/temp_sound_files.h"

namespace {

// Output rate of the offline engine. Literal frame counts further down, such as 4410 for 100 ms
// and 22050 for 500 ms, hold for this value and have to change with it.
constexpr uint32_t rate = 44100;

// Every test starts and ends with the program's engine shut.
class MusicTrackTest : public ::testing::Test {
protected:
    void SetUp() override { audio::engine().shutdown(); }
    void TearDown() override { audio::engine().shutdown(); }

    // Starts the track on an offline engine, as a capture does; returns what
    // the start printed.
    std::string playOffline(audio::MusicTrack& track, const std::string& path)
    {
        // The engine has to be up before play(): with none running, play() brings up a device, as
        // the dummy device test shows. EXPECT is used because ASSERT macros cannot stand in a
        // function that returns a value.
        EXPECT_TRUE(audio::engine().init(audio::Output::offline, rate));
        ::testing::internal::CaptureStdout();
        track.play(path.c_str());
        return ::testing::internal::GetCapturedStdout();
    }

    // Returns interleaved stereo, so frame i sits at out[2 * i] and out[2 * i + 1]. The last piece
    // is cut to what remains: 22050 frames in chunks of 1000 are 22 full calls and one of 50. The
    // engine must deliver the full count each time, even once the channel has stopped, when the
    // frames are silence.
    std::vector<float> render(size_t frames, size_t chunk = 1000)
    {
        std::vector<float> out(frames * 2);
        for (size_t at = 0; at < frames; at += chunk)
            EXPECT_EQ(audio::engine().render(out.data() + at * 2, std::min(chunk, frames - at)), std::min(chunk, frames - at));
        return out;
    }

    // Outlives the engine's use of the files: TearDown() runs before the fixture's members are
    // destroyed.
    TempSoundFiles files_;
};

struct StreamCase {
    const char* name;
    soundfiles::Tone tone;
    uint64_t frames;   // decoded frames: the length printed is frames * 4
};

// Lengths are counted in stereo frames of four bytes at the file's own rate, whatever its channels
// or sample format. The mono file at 22050 Hz has 33075 frames, so it prints 33075 * 4 = 132300
// bytes and lasts 33075 / 22050 = 1.5 s.
TEST_F(MusicTrackTest, StreamPrintsItsDecodedLengthInBytes)
{
    const StreamCase cases[] = {
        {"wav16.wav", {44100, 2, 88200, 1000.0, 0.5, SF_FORMAT_WAV | SF_FORMAT_PCM_16}, 88200},
        {"mono22k.flac", {22050, 1, 33075, 440.0, 0.5, SF_FORMAT_FLAC | SF_FORMAT_PCM_16}, 33075},
        {"float48k.wav", {48000, 2, 48000, 440.0, 0.5, SF_FORMAT_WAV | SF_FORMAT_FLOAT}, 48000},
        {"vorbis.ogg", {44100, 2, 44100, 440.0, 0.5, SF_FORMAT_OGG | SF_FORMAT_VORBIS}, 44100},
        {"opus.opus", {48000, 2, 48000, 440.0, 0.5, SF_FORMAT_OGG | SF_FORMAT_OPUS}, 48000},
        {"layer3.mp3", {44100, 2, 44100, 440.0, 0.5, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III}, 44100},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        audio::MusicTrack track;
        const std::string out = playOffline(track, files_.tone(c.name, c.tone));
        EXPECT_EQ(out, "streaming file [" + std::to_string(c.frames * 4) + " bytes]");
        EXPECT_NE(track.channel, 0u);
        EXPECT_TRUE(audio::engine().isPlaying(track.channel));
        EXPECT_EQ(audio::engine().lengthBytes(track.channel), c.frames * audio::bytesPerFrame);
        EXPECT_DOUBLE_EQ(audio::engine().bytesToSeconds(track.channel, c.frames * 4),
                         static_cast<double>(c.frames) / c.tone.rate);
        // The next case calls init() again through playOffline(), so the engine is shut here and
        // not just in TearDown().
        audio::engine().shutdown();
    }
}

TEST_F(MusicTrackTest, ModulePlaysLoopedAndPrintsNothing)
{
    audio::MusicTrack track;
    const std::string out = playOffline(track, files_.module("square.mod"));
    EXPECT_EQ(out, "");
    ASSERT_NE(track.channel, 0u);
    EXPECT_TRUE(audio::engine().isPlaying(track.channel));
    const uint64_t frames = static_cast<uint64_t>(soundfiles::squareModuleSeconds * rate);
    EXPECT_EQ(audio::engine().lengthBytes(track.channel), frames * audio::bytesPerFrame);

    // Half a second is enough to measure the pitch to within 1 Hz; left and right are measured
    // separately, so a silent or wrong channel shows.
    std::vector<float> sound = render(rate / 2);
    EXPECT_NEAR(soundfiles::pitchHz(sound, 0, rate / 2, rate, 0), soundfiles::squareHz, 1.0);
    EXPECT_NEAR(soundfiles::pitchHz(sound, 0, rate / 2, rate, 1), soundfiles::squareHz, 1.0);
}

TEST_F(MusicTrackTest, MissingOrUnplayableFileLeavesNoChannelAndTheTimerClock)
{
    // A missing or unplayable file is silent; an empty one says so on the
    // status line.
    const std::string empty = files_.bytes("empty.dat", "");
    const std::pair<std::string, std::string> cases[] = {
        {soundfiles::tempPath("does_not_exist.dat"), ""},
        {files_.bytes("garbage.dat", std::string(4096, 'x') + "this is no sound, and no song either\n"), ""},
        {empty, "Empty file: " + empty + "\n"},
    };
    for (const auto& [path, status] : cases) {
        SCOPED_TRACE(path);
        audio::MusicTrack track;
        EXPECT_EQ(playOffline(track, path), status);
        EXPECT_EQ(track.channel, 0u);
        base::FrameClock clock;
        // An arbitrary time that must survive the call: without a channel, syncClock() leaves the
        // clock to whoever else drives it.
        clock.timeMs = 1234;
        track.syncClock(clock);
        EXPECT_EQ(clock.timeMs, 1234);
        audio::engine().shutdown();
    }
}

TEST_F(MusicTrackTest, WithoutADeviceNothingPlaysAndTheFadeReturns)
{
    const std::string path = files_.tone("nodevice.wav", {});
    const char* before = std::getenv("SDL_AUDIODRIVER");
    // Copied because setenv() may invalidate the string getenv() returned. Afterwards the pointer
    // serves just to tell whether the variable was set at all.
    const std::string saved = before ? before : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    audio::MusicTrack track;
    ::testing::internal::CaptureStdout();
    track.play(path.c_str());
    const std::string out = ::testing::internal::GetCapturedStdout();
    // The environment belongs to the whole process, and the dummy device test reads this variable,
    // so it is put back, or removed if it was not there.
    if (before) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");

    EXPECT_FALSE(audio::engine().isInitialised());
    EXPECT_EQ(out, "");
    EXPECT_EQ(track.channel, 0u);
    base::FrameClock clock;
    clock.timeMs = 777;
    track.syncClock(clock);
    EXPECT_EQ(clock.timeMs, 777);
    // With no channel there is nothing to slide or wait for, so the call must come back and leave
    // the channel at 0.
    track.fadeOutAndClose();
    EXPECT_EQ(track.channel, 0u);
}

struct PositionCase {
    int fileRate;
    double seconds;   // rendered, then read back as the clock
    size_t chunk;
};

// The position is in the file's frames while render() counts output frames. For the 22050 Hz case,
// 3 s is 132300 frames rendered but 66150 frames of position. Odd chunk sizes, down to one frame a
// call, would expose rounding that builds up from block to block.
TEST_F(MusicTrackTest, OfflinePositionIsTheRenderedTimeToTheFrame)
{
    const PositionCase cases[] = {
        {44100, 1.0, 1000}, {44100, 2.5, 441}, {22050, 3.0, 4096}, {48000, 1.0, 777}, {48000, 3.5, 1},
    };
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fileRate << " Hz, " << c.seconds << " s");
        audio::MusicTrack track;
        // Four seconds of sound, longer than the longest case of 3.5 s, so no position here has
        // wrapped round the loop.
        playOffline(track, files_.tone("pos.wav", {c.fileRate, 2, static_cast<int64_t>(c.fileRate) * 4, 440.0, 0.5}));
        ASSERT_NE(track.channel, 0u);
        render(static_cast<size_t>(c.seconds * rate), c.chunk);
        EXPECT_EQ(audio::engine().positionBytes(track.channel),
                  static_cast<uint64_t>(c.seconds * c.fileRate) * audio::bytesPerFrame);
        base::FrameClock clock;
        // A value the sync must overwrite, so a call that did nothing would fail the check.
        clock.timeMs = -5;
        track.syncClock(clock);
        EXPECT_EQ(clock.timeMs, static_cast<int32_t>(c.seconds * 1000));
        audio::engine().shutdown();
    }
}

TEST_F(MusicTrackTest, LoopedStreamWrapsToItsStart)
{
    audio::MusicTrack track;
    playOffline(track, files_.tone("loop.wav", {44100, 2, 88200, 1000.0, 0.5}));
    // The file's 88200 frames and 22050 more: the position must read 110250 - 88200 = 22050, not
    // the running total.
    const std::vector<float> sound = render(88200 + 22050);
    EXPECT_EQ(audio::engine().positionBytes(track.channel), 22050u * audio::bytesPerFrame);
    EXPECT_TRUE(audio::engine().isPlaying(track.channel));
    // The second pass is the first one again, frame for frame.
    for (size_t i = 0; i < 22050 * 2; ++i) ASSERT_EQ(sound[88200 * 2 + i], sound[i]) << i;
}

TEST_F(MusicTrackTest, LoopedModuleWrapsToItsStart)
{
    audio::MusicTrack track;
    playOffline(track, files_.module("loop.mod"));
    const uint64_t pass = static_cast<uint64_t>(soundfiles::squareModuleSeconds * rate);
    // One whole pass and one second, so the clock is expected back at 1000 ms instead of counting
    // on past the module's length.
    render(static_cast<size_t>(pass + rate));
    EXPECT_EQ(audio::engine().positionBytes(track.channel), uint64_t{rate} * audio::bytesPerFrame);
    base::FrameClock clock;
    track.syncClock(clock);
    EXPECT_EQ(clock.timeMs, 1000);
    EXPECT_TRUE(audio::engine().isPlaying(track.channel));
}

// The farewell, rendered offline through the same sequence the demo runs:
// the pitch follows the slide of the playback rate from 44100 Hz to 1000 Hz
// over 500 ms, the level falls to silence over the last 200 ms, the channel
// stops, and no step in the waveform is larger than the tone's own.
TEST_F(MusicTrackTest, FarewellSlidesThePitchDownAndFadesToSilence)
{
    audio::MusicTrack track;
    const double toneHz = 1000.0, amplitude = 0.5;
    playOffline(track, files_.tone("fade.wav", {44100, 2, 88200, toneHz, amplitude}));
    render(4410);   // some way into the tone
    std::vector<float> fade;
    audio::renderSlideDownAndFade(audio::engine(), track.channel, fade);
    const size_t fadeFrames = fade.size() / 2;
    EXPECT_EQ(fadeFrames, 22050u);   // both slides end together at 500 ms
    // The length a silent demo's farewell waits is the one rendered.
    EXPECT_EQ(uint64_t{audio::farewellMs()} * 44100 / 1000, fadeFrames);
    EXPECT_FALSE(audio::engine().isPlaying(track.channel));
    EXPECT_FALSE(audio::engine().isSliding(track.channel));
    EXPECT_DOUBLE_EQ(audio::engine().attribute(track.channel, audio::Attribute::frequency), 1000.0);
    EXPECT_DOUBLE_EQ(audio::engine().attribute(track.channel, audio::Attribute::volume), 0.0);

    // Playback rate at a time t into the slide, and the pitch it gives.
    auto expectedPitch = [&](double t) { return toneHz * (44100.0 - (44100.0 - 1000.0) * t / 0.5) / 44100.0; };
    struct Window {
        double from, to;   // seconds into the farewell
    };
    const Window windows[] = {{0.0, 0.04}, {0.2, 0.24}, {0.40, 0.44}, {0.45, 0.48}};
    for (const Window& w : windows) {
        double middle = 0.0;
        // The pitch keeps falling inside a window, so the expected value is taken at the middle
        // that pitchHz() reports, in frames, and not at the window's nominal centre.
        const double measured = soundfiles::pitchHz(fade, static_cast<size_t>(w.from * rate),
                                                    static_cast<size_t>(w.to * rate), rate, 0, &middle);
        const double expected = expectedPitch(middle / rate);
        EXPECT_NEAR(measured, expected, 0.01 * expected) << w.from << " s";
    }

    // The RMS of a sine is its amplitude over the square root of two, here about 0.354. Slowing
    // the playback does not change it, so the level is flat until the fade starts at frame 13230,
    // 300 ms in.
    const double full = amplitude / std::sqrt(2.0);
    EXPECT_NEAR(soundfiles::rms(fade, 0, 13230), full, 0.02 * full);              // before the fade
    EXPECT_NEAR(soundfiles::rms(fade, 16758, 18522), full * 0.5, 0.08 * full);    // 380 to 420 ms: half way
    // At 490 ms the fade has 10 of its 200 ms left, so the level is at 5 % and still falling.
    EXPECT_LT(soundfiles::rms(fade, 21609, 22050), 0.05 * full);                  // the last 10 ms
    const std::vector<float> after = render(4410);
    EXPECT_EQ(soundfiles::rms(after, 0, 4410), 0.0);

    float largestStep = 0.0f;
    // Two samples back is the same channel one frame earlier.
    for (size_t i = 2; i < fade.size(); ++i) largestStep = std::max(largestStep, std::abs(fade[i] - fade[i - 2]));
    // Neighbouring samples of a sine differ by at most 2 * amplitude * sin(pi * f / rate), about
    // 0.071 here, with 1 % allowed on top. Slowing and fading can only shrink that step, so a
    // larger one is a click.
    EXPECT_LE(largestStep, amplitude * 2.0 * std::sin(std::acos(-1.0) * toneHz / rate) * 1.01);
    // The last left sample must be near zero, or stopping the channel would itself be heard as a
    // step.
    EXPECT_LE(std::abs(fade[fade.size() - 2]), 0.001f);
}

TEST_F(MusicTrackTest, FarewellOnTheDummyDeviceEndsAndFreesTheEngine)
{
    // A driver already chosen in the environment is kept; the dummy one is just the default.
    if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string path = files_.module("device.mod");
    audio::MusicTrack track;
    ::testing::internal::CaptureStdout();
    track.play(path.c_str());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    ASSERT_TRUE(audio::engine().isInitialised());
    ASSERT_FALSE(audio::engine().isOffline());
    // Kept aside because fadeOutAndClose() sets track.channel to 0, and the old handle is still to
    // be asked about afterwards.
    const uint32_t channel = track.channel;
    ASSERT_NE(channel, 0u);
    EXPECT_TRUE(audio::engine().isPlaying(channel));
    track.fadeOutAndClose();
    EXPECT_EQ(track.channel, 0u);
    EXPECT_FALSE(audio::engine().isInitialised());
    EXPECT_FALSE(audio::engine().isPlaying(channel));
}

}  // namespace

// The farewell in steps (started, then looked at, never waited for) is the
// offline farewell sample for sample: the fade starts 300 ms of sound after
// the pitch slide, however the sound is cut into blocks.
TEST_F(MusicTrackTest, FarewellInStepsIsTheOfflineFarewell)
{
    const std::string path = files_.tone("steps.wav", {44100, 2, 88200, 1000.0, 0.5});
    std::vector<float> offline;
    {
        audio::MusicTrack track;
        playOffline(track, path);
        render(4410);
        audio::renderSlideDownAndFade(audio::engine(), track.channel, offline);
        audio::engine().shutdown();
    }
    // 441 divides the 22050 frames evenly, while 1024 does not: its 22nd block ends at frame
    // 22528, so samples past the offline length are expected and must be zero.
    for (size_t chunk : {size_t{1}, size_t{441}, size_t{1024}}) {
        SCOPED_TRACE(chunk);
        audio::MusicTrack track;
        playOffline(track, path);
        render(4410);
        track.beginFadeOut();
        std::vector<float> steps;
        while (!track.fadeOutFinished()) {
            const std::vector<float> block = render(chunk, chunk);
            steps.insert(steps.end(), block.begin(), block.end());
            // Stops a farewell that never finishes from looping for ever, while leaving room for
            // the overshoot of the largest block.
            ASSERT_LT(steps.size(), offline.size() + 2 * 1024) << "the farewell does not end";
        }
        ASSERT_GE(steps.size(), offline.size());
        for (size_t i = 0; i < offline.size(); ++i) ASSERT_EQ(steps[i], offline[i]) << "sample " << i;
        for (size_t i = offline.size(); i < steps.size(); ++i) ASSERT_EQ(steps[i], 0.0f) << "sample " << i;
        track.close();
        EXPECT_FALSE(audio::engine().isInitialised());
        track.fadeOutAndClose();   // nothing left to fade: returns at once
    }
}

// Seeking puts the clock and the sound at the moment asked for: the same
// samples as having played there, on a looping track past its end too.
TEST_F(MusicTrackTest, SeekGoesWhereTheSoundWouldHaveBeen)
{
    const std::string path = files_.tone("seek.wav", {44100, 2, 88200, 440.0, 0.5});
    struct Case {
        uint32_t ms;
        uint64_t frame;   // where the sound heard stands, in its own frames
    };
    // The track lasts 2000 ms, so 2500 ms wraps: 110250 - 88200 = 22050, and the clock then reads
    // 500 ms.
    for (const Case c : {Case{0, 0}, Case{250, 11025}, Case{1500, 66150}, Case{2500, 22050}}) {
        SCOPED_TRACE(c.ms);
        std::vector<float> played;
        {
            audio::MusicTrack track;
            playOffline(track, path);
            // Milliseconds to frames at 44100 Hz: 250 * 441 / 10 = 11025, exact for these
            // multiples of 10. The 2000 frames beyond are the stretch compared after the seek.
            played = render(c.ms * 441 / 10 + 2000);
            audio::engine().shutdown();
        }
        audio::MusicTrack track;
        playOffline(track, path);
        ASSERT_TRUE(track.seek(c.ms));
        base::FrameClock clock;
        track.syncClock(clock);
        EXPECT_EQ(clock.timeMs, static_cast<int32_t>(c.frame * 1000 / 44100));
        EXPECT_EQ(audio::engine().positionBytes(track.channel), c.frame * audio::bytesPerFrame);
        const std::vector<float> after = render(2000);
        // Indexes the uninterrupted render, so the moment is not wrapped here: 2500 ms is frame
        // 110250, doubled for the two channels.
        const size_t from = c.ms * 441 / 10 * 2;
        for (size_t i = 0; i < after.size(); ++i) ASSERT_EQ(after[i], played[from + i]) << "sample " << i;
        audio::engine().shutdown();
    }
    audio::MusicTrack none;
    EXPECT_FALSE(none.seek(1000));
}
