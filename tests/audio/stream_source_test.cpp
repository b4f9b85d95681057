// Decoded streams with a loop start: the opening plays once, the loop after
// it for ever, and the position counts passes of the loop from the start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/stream_source.h"

namespace {

constexpr uint32_t rate = 44100;

// A ramp whose left sample is the frame number (times 8), right its negative.
std::vector<int16_t> ramp(int frames)
{
    std::vector<int16_t> s;
    for (int i = 0; i < frames; ++i) {
        s.push_back(static_cast<int16_t>(i * 8));
        s.push_back(static_cast<int16_t>(-i * 8));
    }
    return s;
}

int frameAt(const std::vector<float>& stereo, size_t i) { return static_cast<int>(stereo[i * 2] * 32768.0f / 8.0f + 0.5f); }

struct LoopCase {
    int frames;
    uint64_t loopStart;      // asked for
    uint64_t goesBackTo;     // what a looping read goes back to
};

TEST(StreamSource, LoopsFromItsLoopStartAndFallsBackToTheStart)
{
    const LoopCase cases[] = {
        {300, 0, 0},
        {300, 100, 100},
        {300, 299, 299},   // a loop of one frame
        {300, 300, 0},     // at the end: nothing to loop, so the whole sound
        {300, 5000, 0},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.loopStart);
        auto s = audio::StreamSource::make(rate, ramp(c.frames), true, c.loopStart);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->loopStartFrame(), c.goesBackTo);
        EXPECT_EQ(s->lengthFrames(), static_cast<uint64_t>(c.frames));
        std::vector<float> out(2000 * 2);
        // In odd pieces, so the wrap falls inside reads.
        for (size_t at = 0; at < 2000; at += 77) {
            const size_t n = std::min<size_t>(77, 2000 - at);
            ASSERT_EQ(s->read(out.data() + at * 2, n), n);
        }
        const uint64_t loop = static_cast<uint64_t>(c.frames) - c.goesBackTo;
        for (size_t i = 0; i < 2000; ++i) {
            const uint64_t expected = i < static_cast<size_t>(c.frames) ? i : c.goesBackTo + (i - c.frames) % loop;
            ASSERT_EQ(frameAt(out, i), static_cast<int>(expected)) << i;
            ASSERT_EQ(out[i * 2 + 1], -out[i * 2]) << i;
        }
        s->rewind();
        float first[2];
        ASSERT_EQ(s->read(first, 1), 1u);
        EXPECT_EQ(first[0], 0.0f);
    }
    // Without looping the read ends at the end, whatever the loop start.
    auto once = audio::StreamSource::make(rate, ramp(300), false, 100);
    std::vector<float> out(400 * 2);
    EXPECT_EQ(once->read(out.data(), 400), 300u);
    EXPECT_EQ(once->read(out.data(), 400), 0u);
    EXPECT_EQ(audio::StreamSource::make(rate, {}, true, 0), nullptr);
    EXPECT_EQ(audio::StreamSource::make(0, ramp(10), true, 0), nullptr);
}

TEST(StreamSource, PositionCountsPassesOfTheLoopFromTheStart)
{
    audio::AudioEngine engine;
    ASSERT_TRUE(engine.init(audio::Output::offline, rate));
    // 1000 frames: an opening of 250, then a loop of 750 that sounds as the
    // first 750 of the next pass would.
    const uint32_t ch = engine.addSource(audio::StreamSource::make(rate, ramp(1000), true, 250), audio::flag::loop);
    ASSERT_NE(ch, 0u);
    ASSERT_TRUE(engine.play(ch, false));
    EXPECT_EQ(engine.lengthBytes(ch), 1000 * audio::bytesPerFrame);
    uint64_t rendered = 0;
    for (uint64_t until : {100u, 749u, 750u, 999u, 1000u, 1001u, 1499u, 1500u, 2300u}) {
        const size_t frames = static_cast<size_t>(until - rendered);
        std::vector<float> block(frames * 2);
        ASSERT_EQ(engine.render(block.data(), frames), frames);
        rendered = until;
        EXPECT_EQ(engine.positionBytes(ch) / audio::bytesPerFrame, until % 750) << until;
    }
    // Not looping: the position stops at the end of the sound.
    const uint32_t once = engine.addSource(audio::StreamSource::make(rate, ramp(1000), false, 250), 0);
    ASSERT_TRUE(engine.play(once, false));
    std::vector<float> block(3000 * 2);
    engine.render(block.data(), 3000);
    EXPECT_EQ(engine.positionBytes(once) / audio::bytesPerFrame, 1000u);
    EXPECT_FALSE(engine.isPlaying(once));
    EXPECT_EQ(engine.addSource(nullptr, 0), 0u);
    EXPECT_EQ(engine.lastError(), audio::AudioError::cannotOpen);
}

}  // namespace
