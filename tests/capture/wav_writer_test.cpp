/*
 * Checks the WAV header builder and the streaming writer against exact bytes. The header tests
 * compare a built header with a literal one, then with sizes computed from rate, channels and
 * frames. The writer tests run open, write and close on a temporary file, then read it back whole,
 * so close must come before the bytes are examined.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "capture/wav_writer.h"
#include "tests/support/temp_dir.h"

namespace {

// The top byte is widened first because p[3] promotes to int, where a value of 0x80 or more
// shifted by 24 would reach the sign bit.
uint32_t read32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// A file that cannot be opened yields an empty vector, so callers assert the size before indexing.
std::vector<uint8_t> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(WavHeader, CanonicalPcmHeader)
{
    // 22050 stereo frames of 4 bytes are 88200 data bytes (0x15888); the RIFF size adds 36, giving
    // 0x158AC.
    const auto h = capture::makeWavHeader(capture::WavFormat{44100, 2}, 22050);
    // clang-format off
    const uint8_t expected[44] = {
        'R', 'I', 'F', 'F',  0xAC, 0x58, 0x01, 0x00,  'W', 'A', 'V', 'E',
        'f', 'm', 't', ' ',  16, 0, 0, 0,  1, 0,  2, 0,  0x44, 0xAC, 0, 0,  0x10, 0xB1, 0x02, 0,  4, 0,  16, 0,
        'd', 'a', 't', 'a',  0x88, 0x58, 0x01, 0x00,
    };
    // clang-format on
    for (int i = 0; i < 44; ++i) EXPECT_EQ(h[i], expected[i]) << "byte " << i;
}

TEST(WavHeader, SizesFollowFormatAndLength)
{
    const struct {
        uint32_t rate;
        uint16_t channels;
        uint32_t frames;
    } cases[] = {{44100, 2, 0}, {48000, 1, 1}, {22050, 2, 3087000}, {8000, 6, 12345}};
    for (const auto& c : cases) {
        const auto h = capture::makeWavHeader(capture::WavFormat{c.rate, c.channels}, c.frames);
        const uint32_t data = c.frames * c.channels * 2;
        EXPECT_EQ(read32(&h[4]), 36 + data);
        EXPECT_EQ(read16(&h[22]), c.channels);
        EXPECT_EQ(read32(&h[24]), c.rate);
        EXPECT_EQ(read32(&h[28]), c.rate * c.channels * 2);
        EXPECT_EQ(read16(&h[32]), c.channels * 2);
        EXPECT_EQ(read32(&h[40]), data);
    }
}

TEST(WavWriter, WritesSamplesLittleEndianAndSettlesTheHeader)
{
    const std::string path = testTempPath("wav_writer_test.wav");
    capture::WavWriter wav;
    ASSERT_TRUE(wav.open(path.c_str(), capture::WavFormat{44100, 2}));
    const int16_t first[] = {1, -1, 0x1234, -32768};
    const int16_t second[] = {32767, 0};
    // The count is in frames, not samples: two stereo frames use all four values of first.
    ASSERT_TRUE(wav.write(first, 2));
    ASSERT_TRUE(wav.write(second, 1));
    // A write of zero frames succeeds and leaves the count at 3.
    ASSERT_TRUE(wav.write(second, 0));
    EXPECT_EQ(wav.soundFrames(), 3);
    ASSERT_TRUE(wav.close());

    const std::vector<uint8_t> bytes = fileBytes(path);
    ASSERT_EQ(bytes.size(), 44u + 12u);
    const auto header = capture::makeWavHeader(capture::WavFormat{44100, 2}, 3);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes.begin()));
    const uint8_t samples[] = {1, 0, 0xFF, 0xFF, 0x34, 0x12, 0x00, 0x80, 0xFF, 0x7F, 0, 0};
    for (size_t i = 0; i < sizeof samples; ++i) EXPECT_EQ(bytes[44 + i], samples[i]) << i;
    std::remove(path.c_str());
}

TEST(WavWriter, LongWritesAndFailures)
{
    const std::string path = testTempPath("wav_writer_long.wav");
    capture::WavWriter wav;
    ASSERT_TRUE(wav.open(path.c_str(), capture::WavFormat{48000, 1}));
    // More than the writer's buffer at once.
    std::vector<int16_t> ramp(10007);
    // The product passes the 16-bit range from i = 4682 (32774 becomes -32762), so the ramp covers
    // negative samples too.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i * 7);
    ASSERT_TRUE(wav.write(ramp.data(), static_cast<int64_t>(ramp.size())));
    ASSERT_TRUE(wav.close());
    const std::vector<uint8_t> bytes = fileBytes(path);
    ASSERT_EQ(bytes.size(), 44 + 2 * ramp.size());
    EXPECT_EQ(read32(&bytes[40]), 2 * ramp.size());
    for (size_t i = 0; i < ramp.size(); i += 997)
        EXPECT_EQ(static_cast<int16_t>(read16(&bytes[44 + 2 * i])), ramp[i]) << i;
    std::remove(path.c_str());

    // After a failed open, write and close must also report failure.
    capture::WavWriter nowhere;
    EXPECT_FALSE(nowhere.open("/nonexistent/folder/x.wav", capture::WavFormat{}));
    EXPECT_FALSE(nowhere.write(ramp.data(), 1));
    EXPECT_FALSE(nowhere.close());
}

}  // namespace
