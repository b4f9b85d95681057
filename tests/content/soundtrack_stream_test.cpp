// The Windows build's soundtrack, data-win32/data6.dat: the module rendered
// offline and encoded as Ogg Vorbis. Played as the Windows program plays it
// (decoded by its Ogg decoder, looping from its LOOPSTART), it must sound
// like the module round after round and keep the module's clock, since the
// pictures follow the clock.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/stream_source.h"
#include "audio/vorbis_wav_reader.h"

namespace {

constexpr uint32_t rate = 44100;
// As the program plays the module.
constexpr uint32_t moduleFlags = audio::flag::loop | audio::flag::rampVolume | audio::flag::prescan;
constexpr size_t halfSecond = rate / 2;
// Ogg Vorbis keeps the sound, not the waveform: square waves lose their
// highest partials, which leaves the waveform about 12 to 22 dB above the
// difference. A stream cut off at the loop, or off by a frame, falls to 0 dB.
constexpr double minHalfSecondSnrDb = 8.0;

// Signal over difference of two 16-bit stereo runs, in dB.
double snrDb(const std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t first, size_t frames)
{
    double signal = 0.0;
    double noise = 0.0;
    for (size_t i = first * 2; i < (first + frames) * 2; ++i) {
        const double d = static_cast<double>(a[i]) - b[i];
        signal += static_cast<double>(a[i]) * a[i];
        noise += d * d;
    }
    return 10.0 * std::log10((signal + 1.0) / (noise + 1.0));
}

TEST(SoundtrackStream, PlaysTheModuleRoundAfterRoundOnTheModulesClock)
{
    audio::DecodedSound ogg;
    ASSERT_TRUE(audio::readVorbisOrWav(INVITE_BINARY_DIR "/data-win32/data6.dat", ogg))
        << "the build writes data-win32/data6.dat (with ffmpeg)";
    EXPECT_EQ(ogg.rate, rate);
    const uint64_t streamFrames = ogg.stereo.size() / 2;

    audio::AudioEngine engine;
    ASSERT_TRUE(engine.init(audio::Output::offline, rate));
    const uint32_t module = engine.loadModule(INVITE_BINARY_DIR "/data/data6.dat", moduleFlags, 0);
    ASSERT_NE(module, 0u);
    const uint64_t pass = engine.lengthBytes(module) / audio::bytesPerFrame;
    // One pass, then the second pass's opening up to the loop start.
    ASSERT_GT(ogg.loopStart, 0u);
    EXPECT_EQ(streamFrames - ogg.loopStart, pass);

    const uint32_t stream = engine.addSource(
        audio::StreamSource::make(ogg.rate, std::move(ogg.stereo), true, ogg.loopStart), audio::flag::loop);
    ASSERT_NE(stream, 0u);
    // The status line's length: the whole file, as the Windows program prints it.
    EXPECT_EQ(engine.lengthBytes(stream), streamFrames * audio::bytesPerFrame);

    // Each alone through the same engine, for three rounds: past the end of
    // the file and its jump back, and past the second round's end.
    const size_t frames = static_cast<size_t>(pass) * 2 + static_cast<size_t>(ogg.loopStart) + rate;
    std::vector<int16_t> heard[2];
    std::vector<uint64_t> clocks[2];
    const uint32_t channels[2] = {module, stream};
    for (int k = 0; k < 2; ++k) {
        engine.play(channels[k], true);
        heard[k].resize(frames * 2);
        for (size_t at = 0; at < frames; at += halfSecond) {
            const size_t n = std::min(halfSecond, frames - at);
            ASSERT_EQ(engine.render(heard[k].data() + at * 2, n), n);
            clocks[k].push_back(engine.positionBytes(channels[k]));
        }
        engine.slideAttribute(channels[k], audio::Attribute::volume, -1.0f, 0);   // stops it
    }
    EXPECT_EQ(clocks[0], clocks[1]);
    double worst = 1e9;
    size_t worstAt = 0;
    for (size_t at = 0; at + halfSecond <= frames; at += halfSecond) {
        const double snr = snrDb(heard[0], heard[1], at, halfSecond);
        if (snr < worst) {
            worst = snr;
            worstAt = at;
        }
    }
    EXPECT_GT(worst, minHalfSecondSnrDb) << "at " << static_cast<double>(worstAt) / rate << " s";
}

}  // namespace
