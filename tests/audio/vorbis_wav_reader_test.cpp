// The Windows build's decoders (Ogg Vorbis through stb_vorbis, and WAV) on
// damaged and odd files, and on the Windows soundtrack itself. Built for
// both systems: the Windows build runs it under Wine. Files made by the
// encoders: vorbis_wav_files_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio/vorbis_wav_reader.h"

namespace {

// A WAV file from its chunks: id and body, the size filled in unless given.
struct Chunk {
    std::string id;
    std::string body;
    int64_t declared = -1;
};

std::string le(uint32_t v, int bytes)
{
    std::string s;
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

std::string fmtBody(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits, uint32_t blockAlign)
{
    return le(tag, 2) + le(channels, 2) + le(rate, 4) + le(rate * blockAlign, 4) + le(blockAlign, 2) + le(bits, 2);
}

std::string wav(const std::vector<Chunk>& chunks)
{
    std::string body = "WAVE";
    for (const Chunk& c : chunks) {
        body += c.id + le(static_cast<uint32_t>(c.declared >= 0 ? c.declared : static_cast<int64_t>(c.body.size())), 4) +
                c.body;
        if (c.body.size() % 2) body.push_back('\0');
    }
    return "RIFF" + le(static_cast<uint32_t>(body.size()), 4) + body;
}

bool decode(const std::string& bytes, audio::DecodedSound& out)
{
    return audio::decodeVorbisOrWav(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out);
}

TEST(VorbisWavReader, DamagedOrForeignFilesAreRefusedAndLeaveNothing)
{
    const std::string pcm16 = fmtBody(1, 2, 44100, 16, 4);
    const std::string frames = std::string("\x01\x00\x02\x00\x03\x00\x04\x00", 8);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"text", "hello, not a sound"},
        {"riff only", "RIFF"},
        {"no chunks", wav({})},
        {"not wave", "RIFF" + le(4, 4) + "AVI "},
        {"data before fmt", wav({{"data", frames}, {"fmt ", pcm16}})},
        {"fmt too short", wav({{"fmt ", pcm16.substr(0, 12)}, {"data", frames}})},
        {"adpcm", wav({{"fmt ", fmtBody(2, 2, 44100, 4, 4)}, {"data", frames}})},
        {"no channels", wav({{"fmt ", fmtBody(1, 0, 44100, 16, 4)}, {"data", frames}})},
        {"no rate", wav({{"fmt ", fmtBody(1, 2, 0, 16, 4)}, {"data", frames}})},
        {"block align 0", wav({{"fmt ", fmtBody(1, 2, 44100, 16, 0)}, {"data", frames}})},
        {"12-bit", wav({{"fmt ", fmtBody(1, 2, 44100, 12, 4)}, {"data", frames}})},
        {"16-bit float", wav({{"fmt ", fmtBody(3, 2, 44100, 16, 4)}, {"data", frames}})},
        {"huge chunk before fmt", wav({{"LIST", "abcd", 0xFFFFFFF0}, {"fmt ", pcm16}, {"data", frames}})},
        {"no data", wav({{"fmt ", pcm16}})},
        {"empty data", wav({{"fmt ", pcm16}, {"data", ""}})},
        {"ogg page of junk", std::string("OggS") + std::string(200, '\x5a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        audio::DecodedSound out;
        out.rate = 1;
        out.stereo = {1, 2};
        out.loopStart = 3;
        EXPECT_FALSE(decode(c.bytes, out));
        EXPECT_EQ(out.rate, 0u);
        EXPECT_TRUE(out.stereo.empty());
        EXPECT_EQ(out.loopStart, 0u);
    }
    audio::DecodedSound out;
    EXPECT_FALSE(audio::readVorbisOrWav(INVITE_BINARY_DIR "/no-such-sound.wav", out));
    EXPECT_FALSE(audio::readVorbisOrWav(nullptr, out));
    EXPECT_FALSE(audio::decodeVorbisOrWav(nullptr, 10, out));
}

TEST(VorbisWavReader, WavChunksAreWalkedAndACutDataChunkPlaysItsWholeFrames)
{
    const std::string pcm16 = fmtBody(1, 2, 44100, 16, 4);
    const std::string frames = std::string("\x01\x00\x02\x00\x03\x00\x04\x00", 8);
    const struct {
        const char* name;
        std::string bytes;
        std::vector<int16_t> stereo;
    } cases[] = {
        {"plain", wav({{"fmt ", pcm16}, {"data", frames}}), {1, 2, 3, 4}},
        // Odd-sized chunks are padded to an even size before the next.
        {"odd chunk between", wav({{"fmt ", pcm16}, {"junk", "abc"}, {"data", frames}}), {1, 2, 3, 4}},
        // Written as it went: the size says more than there is, or all bits.
        {"cut short", wav({{"fmt ", pcm16}, {"data", frames + "\x05\x00", 400}}), {1, 2, 3, 4}},
        {"size unknown", wav({{"fmt ", pcm16}, {"data", frames, 0xFFFFFFFF}}), {1, 2, 3, 4}},
        // Mono to both sides; 8-bit is unsigned around 128.
        {"mono 8-bit", wav({{"fmt ", fmtBody(1, 1, 8000, 8, 1)}, {"data", std::string("\x80\xff\x00\x81", 4)}}),
         {0, 0, 32512, 32512, -32768, -32768, 256, 256}},
        // Extensible: the sub-format's first two bytes are the real tag.
        {"extensible float",
         wav({{"fmt ", fmtBody(0xFFFE, 1, 44100, 32, 4) + le(22, 2) + le(32, 2) + le(4, 4) + le(3, 2) +
                           std::string(14, '\0')},
              {"data", le(0x3F000000, 4) + le(0xBF800000, 4) + le(0x40000000, 4)}}),
         {16384, 16384, -32767, -32767, 32767, 32767}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        audio::DecodedSound out;
        ASSERT_TRUE(decode(c.bytes, out));
        EXPECT_EQ(out.stereo, c.stereo);
    }
}

// The build's Windows soundtrack: the Ogg stream the Windows program plays.
#ifdef _WIN32
constexpr const char* windowsSoundtrack = INVITE_BINARY_DIR "/data/data6.dat";
#else
constexpr const char* windowsSoundtrack = INVITE_BINARY_DIR "/data-win32/data6.dat";
#endif

TEST(WindowsSoundtrack, DecodesToOnePassAndAnOpeningWithItsLoopStart)
{
    audio::DecodedSound s;
    ASSERT_TRUE(audio::readVorbisOrWav(windowsSoundtrack, s)) << windowsSoundtrack;
    EXPECT_EQ(s.rate, 44100u);
    const size_t frames = s.stereo.size() / 2;
    // Longer than a minute; the loop starts a few seconds in.
    EXPECT_GT(frames, size_t{60} * s.rate);
    EXPECT_GT(s.loopStart, uint64_t{1} * s.rate);
    EXPECT_LT(s.loopStart, uint64_t{20} * s.rate);
    double sum = 0.0;
    for (int16_t v : s.stereo) sum += static_cast<double>(v) * v;
    const double rms = std::sqrt(sum / static_cast<double>(s.stereo.size())) / 32768.0;
    EXPECT_GT(rms, 0.05);
    EXPECT_LT(rms, 0.5);
}

}  // namespace
