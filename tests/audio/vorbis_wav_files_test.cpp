// The Windows build's decoders (Ogg Vorbis through stb_vorbis, and WAV),
// checked on Linux against the sound file library's reading of the same
// files; the Ogg files are made by ffmpeg, as the Windows soundtrack is.
// The damaged files and the soundtrack: vorbis_wav_reader_test.cpp.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/sound_source.h"
#include "audio/vorbis_wav_reader.h"
#include "tests/support/sound_files.h"

namespace {

namespace fs = std::filesystem;

class VorbisWavFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "invite_vorbis_wav_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Encodes a WAV file to Ogg Vorbis as the build does; extra: more options.
    std::string encodeOgg(const std::string& wav, const std::string& name, const std::string& extra = "")
    {
        const std::string out = path(name);
        const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -i '" + wav + "' " + extra +
                                    " -c:a libvorbis -q:a 5 -f ogg '" + out + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return out;
    }

    fs::path dir_;
};

// The sound file library's reading of a file, as 16-bit stereo.
std::vector<int16_t> referenceDecode(const std::string& file, uint32_t& rate)
{
    std::unique_ptr<audio::SoundSource> s = audio::openStreamSource(file.c_str(), false);
    if (!s) return {};
    rate = s->rate();
    std::vector<float> f(static_cast<size_t>(s->lengthFrames()) * 2);
    s->read(f.data(), f.size() / 2);
    std::vector<int16_t> out(f.size());
    for (size_t i = 0; i < f.size(); ++i) out[i] = static_cast<int16_t>(std::lrint(f[i] * 32768.0f));
    return out;
}

std::vector<float> toFloat(const std::vector<int16_t>& s)
{
    std::vector<float> f(s.size());
    for (size_t i = 0; i < s.size(); ++i) f[i] = static_cast<float>(s[i]) / 32768.0f;
    return f;
}

// The tone itself in 16 bits, 1.0 being full scale.
std::vector<int16_t> idealTone(const soundfiles::Tone& t)
{
    std::vector<int16_t> out;
    const double pi = std::acos(-1.0);
    for (int64_t i = 0; i < t.frames; ++i) {
        const double v = t.amplitude * std::sin(2.0 * pi * t.hz * static_cast<double>(i) / t.rate);
        out.push_back(static_cast<int16_t>(std::lrint(v * 32767.0)));
        out.push_back(out.back());
    }
    return out;
}

struct WavCase {
    const char* name;
    soundfiles::Tone tone;
    int tolerance;   // 16-bit steps from the reference
    // Float files are compared with the tone itself: the sound file library
    // scales them to their own peak when it reads them as integers.
    bool idealReference;
};

TEST_F(VorbisWavFiles, WavFilesDecodeAsTheSoundFileLibraryReadsThem)
{
    const WavCase cases[] = {
        {"u8.wav", {44100, 2, 4410, 441.0, 0.5, SF_FORMAT_WAV | SF_FORMAT_PCM_U8}, 0, false},
        {"s16.wav", {44100, 2, 4410, 441.0, 0.5, SF_FORMAT_WAV | SF_FORMAT_PCM_16}, 0, false},
        {"s24.wav", {48000, 2, 4800, 440.0, 0.5, SF_FORMAT_WAV | SF_FORMAT_PCM_24}, 0, false},
        {"s32.wav", {44100, 2, 4410, 441.0, 0.5, SF_FORMAT_WAV | SF_FORMAT_PCM_32}, 0, false},
        {"float.wav", {44100, 2, 4410, 441.0, 0.5, SF_FORMAT_WAV | SF_FORMAT_FLOAT}, 1, true},
        {"double.wav", {44100, 2, 4410, 441.0, 0.5, SF_FORMAT_WAV | SF_FORMAT_DOUBLE}, 1, true},
        {"mono22k.wav", {22050, 1, 2205, 441.0, 0.5, SF_FORMAT_WAV | SF_FORMAT_PCM_16}, 0, false},
        {"three.wav", {44100, 3, 4410, 441.0, 0.5, SF_FORMAT_WAV | SF_FORMAT_PCM_16}, 0, false},
        {"extensible.wav", {44100, 2, 4410, 441.0, 0.5, SF_FORMAT_WAVEX | SF_FORMAT_PCM_16}, 0, false},
    };
    for (const WavCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(c.name);
        ASSERT_TRUE(soundfiles::writeTone(file, c.tone));
        uint32_t rate = 0;
        const std::vector<int16_t> expected = c.idealReference ? idealTone(c.tone) : referenceDecode(file, rate);
        ASSERT_EQ(expected.size(), static_cast<size_t>(c.tone.frames) * 2);
        audio::DecodedSound got;
        ASSERT_TRUE(audio::readVorbisOrWav(file.c_str(), got));
        EXPECT_EQ(got.rate, static_cast<uint32_t>(c.tone.rate));
        EXPECT_EQ(got.loopStart, 0u);
        ASSERT_EQ(got.stereo.size(), expected.size());
        int worst = 0;
        for (size_t i = 0; i < expected.size(); ++i) worst = std::max(worst, std::abs(got.stereo[i] - expected[i]));
        EXPECT_LE(worst, c.tolerance);
        EXPECT_NEAR(soundfiles::pitchHz(toFloat(got.stereo), 0, expected.size() / 2, got.rate, 1), c.tone.hz, 0.5);
    }
}

struct OggCase {
    const char* name;
    soundfiles::Tone tone;
    const char* options;   // ffmpeg's, for the comment
    uint64_t loopStart;    // as decoded
};

TEST_F(VorbisWavFiles, OggVorbisDecodesToTheFrameWithItsLoopStart)
{
    const OggCase cases[] = {
        // An odd length: the last page's granule position cuts the last block.
        {"stereo", {44100, 2, 44321, 1000.0, 0.5, SF_FORMAT_WAV | SF_FORMAT_PCM_16}, "", 0},
        {"mono22k", {22050, 1, 11025, 441.0, 0.5, SF_FORMAT_WAV | SF_FORMAT_PCM_16}, "", 0},
        {"loop", {44100, 2, 44100, 1000.0, 0.5, SF_FORMAT_WAV | SF_FORMAT_PCM_16}, "-metadata LOOPSTART=22050", 22050},
        {"loopcase", {44100, 2, 44100, 1000.0, 0.5, SF_FORMAT_WAV | SF_FORMAT_PCM_16}, "-metadata loopstart=7", 7},
        // Past the end, or not a number: the whole sound loops.
        {"loopfar", {44100, 2, 44100, 1000.0, 0.5, SF_FORMAT_WAV | SF_FORMAT_PCM_16}, "-metadata LOOPSTART=44100", 0},
        {"loopbad", {44100, 2, 44100, 1000.0, 0.5, SF_FORMAT_WAV | SF_FORMAT_PCM_16}, "-metadata LOOPSTART=12x", 0},
    };
    for (const OggCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string wav = path(std::string(c.name) + ".wav");
        ASSERT_TRUE(soundfiles::writeTone(wav, c.tone));
        const std::string ogg = encodeOgg(wav, std::string(c.name) + ".ogg", c.options);
        audio::DecodedSound got;
        ASSERT_TRUE(audio::readVorbisOrWav(ogg.c_str(), got));
        EXPECT_EQ(got.rate, static_cast<uint32_t>(c.tone.rate));
        EXPECT_EQ(got.stereo.size() / 2, static_cast<size_t>(c.tone.frames));
        EXPECT_EQ(got.loopStart, c.loopStart);
        uint32_t rate = 0;
        EXPECT_EQ(referenceDecode(ogg, rate).size(), got.stereo.size());   // the same frames as libvorbis gives
        const std::vector<float> f = toFloat(got.stereo);
        const size_t frames = f.size() / 2;
        for (int side = 0; side < 2; ++side) {
            EXPECT_NEAR(soundfiles::pitchHz(f, frames / 10, frames * 9 / 10, got.rate, side), c.tone.hz, 1.0);
        }
        EXPECT_NEAR(soundfiles::rms(f, frames / 10, frames * 9 / 10), 0.5 / std::sqrt(2.0), 0.02);
    }
}

}  // namespace
