// The Windows build's decoders (Ogg Vorbis through stb_vorbis, and WAV) on
// damaged and odd files, and on the Windows soundtrack itself. Built for
// both systems: the Windows build runs it under Wine. Files made by the
// encoders: vorbis_wav_files_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio/vorbis_wav_reader.h"
#include "tests/support/vorbis_stream.h"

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

// Streams written bit by bit (tests/support/vorbis_stream.h): the smallest
// sound setup and 5000 blocks of silence, about 10 KB, with hostile headers
// in place of sound ones. Each is refused at once, as silence, without the
// decoder making the tables its header claims; the sound one beside them
// decodes, so it is the hostile piece that is refused.
TEST(VorbisWavReader, HeadersClaimingMoreThanTheFileHoldsAreRefused)
{
    namespace vs = vorbisstream;
    using Books = unsigned (*)(vs::Bits&);
    const auto withBooks = [](Books books) { return vs::setup(books); };
    const std::string id = vs::identification();
    const std::string comments = vs::comments({"LOOPSTART=5"});
    const std::string setup = vs::setup();

    const auto noBooks = [](vs::Bits&) { return 0u; };
    for (const std::string& sound : {setup, vs::setup(noBooks, 15)}) {
        audio::DecodedSound out;
        ASSERT_TRUE(decode(vs::stream(id, comments, sound, 5000), out));
        EXPECT_EQ(out.rate, 44100u);
        EXPECT_EQ(out.stereo, std::vector<int16_t>(size_t{4999} * 128 * 2, 0));
        EXPECT_EQ(out.loopStart, 5u);
    }

    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        // 478 bytes: a count the decoder's allocation truncated to int, then
        // cleaned up by freeing pointers it had never set.
        {"a billion comments", vs::stream(id, vs::comments({std::string(258, 'x')}, 1160016455), setup, 1)},
        {"a comment longer than its header",
         vs::stream(id, vs::header(3) + vs::le32(4) + "test" + vs::le32(1) + vs::le32(0xFFFFFFFF) + "abc\x01", setup, 50)},
        {"a vendor longer than its header", vs::stream(id, vs::header(3) + vs::le32(0xFFFFFFFF) + "\x01", setup, 50)},
        // A complete code of 2^23 entries in a few bits: 110 MB of tables and
        // two seconds of sorting for a file of 10 KB.
        {"a codebook of 8 million entries",
         vs::stream(id, comments, withBooks([](vs::Bits& b) {
                        vs::orderedCodebook(b, 1u << 23, 23);
                        return 1u;
                    }),
                    5000)},
        // Entry lengths the header does not hold: the decoder reads zeros past
        // the packet's end, 16 million times.
        {"entries past the end of the header", vs::stream(id, comments, withBooks([](vs::Bits& b) {
                                                              b.put(0x564342, 24).put(1, 16).put(0xFFFFFF, 24).put(0, 2);
                                                              return 1u;
                                                          }),
                                                          50)},
        // A lookup table expanded to a value for each of 65536 entries and 24
        // dimensions: 6 MB of tables for a file of 350 bytes.
        {"a lookup table of 6 MB", vs::stream(id, comments, withBooks([](vs::Bits& b) {
                                                              vs::orderedCodebook(b, 1u << 16, 16, 24, 1);
                                                              return 1u;
                                                          }),
                                                          50)},
        // 2^31 or more possible values: the decoder's estimate of their count
        // overflows its conversion to int.
        {"a lookup of 65535 dimensions", vs::stream(id, comments, withBooks([](vs::Bits& b) {
                                                        vs::orderedCodebook(b, 2, 1, 65535, 2);
                                                        return 1u;
                                                    }),
                                                    50)},
        // Damaged: a sparse book of three one-bit codewords. The decoder gave
        // up on it without freeing the lengths it had read.
        {"a code with too many short words", vs::stream(id, comments, withBooks([](vs::Bits& b) {
                                                            b.put(0x564342, 24).put(1, 16).put(16, 24).put(0, 1).put(1, 1);
                                                            for (int e = 0; e < 16; ++e) {
                                                                b.put(e < 3, 1);
                                                                if (e < 3) b.put(0, 5);
                                                            }
                                                            b.put(0, 4);
                                                            return 1u;
                                                        }),
                                                        50)},
        // A book of eight entries is searched entry by entry, with a mask of
        // (1 << length) - 1 in a signed int: a 31-bit codeword overflows it.
        {"a 31-bit codeword in a book of eight", vs::stream(id, comments, withBooks([](vs::Bits& b) {
                                                                b.put(0x564342, 24).put(1, 16).put(8, 24).put(0, 1).put(0, 1);
                                                                for (unsigned length : {31u, 1u, 2u, 3u, 4u, 5u, 6u, 7u})
                                                                    b.put(length - 1, 5);
                                                                b.put(0, 4);
                                                                return 1u;
                                                            }),
                                                            50)},
        // The decoder keeps room for 15 submaps; the format allows 16.
        {"a mapping of 16 submaps", vs::stream(id, comments, vs::setup(noBooks, 16), 50)},
        {"the setup header cut short", vs::stream(id, comments, setup.substr(0, 12), 50)},
        {"no setup header", vs::page({id}, 2, 0, 0) + vs::page({comments}, 0, 0, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        audio::DecodedSound out;
        out.stereo = {1, 2};
        EXPECT_FALSE(decode(c.bytes, out));
        EXPECT_TRUE(out.stereo.empty());
        EXPECT_EQ(out.rate, 0u);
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
