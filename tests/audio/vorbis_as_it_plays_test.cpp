// The soundtrack decoded as it plays (the page's way): the same frames as
// the whole decode, whichever way it is read, sought and decoded ahead;
// and a channel sought on it, or on any source that skips, plays what a
// channel that read its way there plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/file_bytes.h"
#include "audio/music_track.h"
#include "base/program_records.h"
#include "audio/stream_source.h"
#include "audio/vorbis_wav_reader.h"

namespace {

#ifdef _WIN32
constexpr const char* windowsSoundtrack = INVITE_BINARY_DIR "/data/data6.dat";
#else
constexpr const char* windowsSoundtrack = INVITE_BINARY_DIR "/data-win32/data6.dat";
#endif

struct Soundtrack {
    base::DataFileBytes bytes;
    audio::DecodedSound whole;
};

const Soundtrack& soundtrack()
{
    static Soundtrack s = [] {
        Soundtrack t;
        EXPECT_EQ(audio::readSoundFile(windowsSoundtrack, t.bytes), base::DataFileProblem::none) << windowsSoundtrack;
        EXPECT_TRUE(audio::decodeVorbisOrWav(t.bytes.begin(), t.bytes.size, t.whole));
        return t;
    }();
    return s;
}

std::unique_ptr<audio::SoundSource> stepped(bool loop)
{
    const Soundtrack& s = soundtrack();
    return audio::openVorbisAsItPlays(s.bytes.begin(), s.bytes.size, loop);
}

std::unique_ptr<audio::SoundSource> whole(bool loop)
{
    const Soundtrack& s = soundtrack();
    return audio::StreamSource::make(s.whole.rate, s.whole.stereo, loop, s.whole.loopStart);
}

// Reads frames from the source into a vector.
std::vector<float> readFrames(audio::SoundSource& source, size_t frames)
{
    std::vector<float> out(frames * 2);
    out.resize(source.read(out.data(), frames) * 2);
    return out;
}

TEST(VorbisAsItPlays, OpensUndecodedAndGivesTheWholeDecodesFramesReadSkippedAndDecodedAhead)
{
    std::unique_ptr<audio::SoundSource> s = stepped(true);
    std::unique_ptr<audio::SoundSource> w = whole(true);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(w, nullptr);
    const uint64_t length = w->lengthFrames();
    // Its length and loop are known before it is decoded, and the same after.
    EXPECT_EQ(s->rate(), w->rate());
    EXPECT_EQ(s->lengthFrames(), length);
    EXPECT_EQ(s->loopStartFrame(), w->loopStartFrame());
    EXPECT_GT(s->loopStartFrame(), 0u);
    // Opening it left nearly all of it to decode: a few seconds decoded
    // ahead still leave more.
    EXPECT_TRUE(s->decodeAhead(44100 * 5));

    // Read in uneven pieces, skipped, decoded ahead between, and round the
    // loop twice: frame for frame the whole decode's.
    const size_t pieces[] = {1, 511, 4096, 44100, 3, 100000, 777};
    uint64_t at = 0;
    for (int round = 0; at < 2 * length + 200000; ++round) {
        const size_t n = pieces[round % 7];
        if (round % 5 == 3) {
            const size_t skipped = s->skip(n);
            ASSERT_EQ(skipped, n);
            ASSERT_EQ(w->skip(n), n);
        } else {
            ASSERT_EQ(readFrames(*s, n), readFrames(*w, n)) << "at frame " << at << " of " << length;
        }
        if (round % 4 == 1) s->decodeAhead(n * 3);
        at += n;
    }
    EXPECT_FALSE(s->decodeAhead(1)) << "read round the loop, it is whole";
    EXPECT_EQ(s->lengthFrames(), length);

    // Rewound, it reads from its start again.
    s->rewind();
    w->rewind();
    EXPECT_EQ(readFrames(*s, 3000), readFrames(*w, 3000));
}

TEST(VorbisAsItPlays, AnEndingSoundEndsWhereTheWholeDecodeDoes)
{
    std::unique_ptr<audio::SoundSource> s = stepped(false);
    std::unique_ptr<audio::SoundSource> w = whole(false);
    ASSERT_NE(s, nullptr);
    const uint64_t length = w->lengthFrames();
    ASSERT_EQ(s->skip(static_cast<size_t>(length - 1000)), length - 1000);
    w->skip(static_cast<size_t>(length - 1000));
    const std::vector<float> end = readFrames(*s, 5000);
    EXPECT_EQ(end.size(), 2000u);
    EXPECT_EQ(end, readFrames(*w, 5000));
    EXPECT_EQ(s->read(nullptr, 10), 0u);
}

// A source that reads only, as a module does: a channel sought on it reads
// its way there.
class ReadOnly final : public audio::SoundSource {
public:
    explicit ReadOnly(std::unique_ptr<audio::SoundSource> inner) : inner_(std::move(inner)) {}
    uint32_t rate() const override { return inner_->rate(); }
    uint64_t lengthFrames() const override { return inner_->lengthFrames(); }
    size_t read(float* stereo, size_t frames) override { return inner_->read(stereo, frames); }
    void rewind() override { inner_->rewind(); }
    uint64_t loopStartFrame() const override { return inner_->loopStartFrame(); }

private:
    std::unique_ptr<audio::SoundSource> inner_;
};

// What a channel plays after a seek to frame, a slide of the playback rate
// under way so that the resampler's window shows in every sample.
std::vector<int16_t> playedAfterSeek(std::unique_ptr<audio::SoundSource> source, uint64_t frame, bool loop)
{
    audio::AudioEngine engine;
    EXPECT_TRUE(engine.init(audio::Output::offline, 44100));
    const uint32_t channel = engine.addSource(std::move(source), loop ? audio::flag::loop : 0);
    EXPECT_NE(channel, 0u);
    EXPECT_TRUE(engine.setPositionBytes(channel, frame * audio::bytesPerFrame));
    EXPECT_TRUE(engine.play(channel, false));
    std::vector<int16_t> out(2 * 3000);
    engine.render(out.data(), 1000);
    EXPECT_TRUE(engine.slideAttribute(channel, audio::Attribute::frequency, 30000.0f, 20));
    engine.render(out.data() + 2000, 2000);
    const uint64_t heard = engine.positionBytes(channel);
    out.push_back(static_cast<int16_t>(heard / audio::bytesPerFrame % 30000));
    return out;
}

TEST(VorbisAsItPlays, AChannelSoughtOnItPlaysWhatOneThatReadItsWayThereDoes)
{
    const uint64_t length = whole(true)->lengthFrames();
    // Frames about the feed's pieces, the loop's start and the end.
    const uint64_t frames[] = {0, 1, 2, 3, 511, 512, 513, 44100 * 60 + 17, length - 2, length - 1, length,
                               length + 5, 2 * length + 44100};
    for (const bool loop : {true, false}) {
        for (const uint64_t frame : frames) {
            const std::vector<int16_t> walked = playedAfterSeek(std::make_unique<ReadOnly>(whole(loop)), frame, loop);
            EXPECT_EQ(playedAfterSeek(whole(loop), frame, loop), walked) << "whole, frame " << frame << " loop " << loop;
            EXPECT_EQ(playedAfterSeek(stepped(loop), frame, loop), walked) << "stepped, frame " << frame << " loop " << loop;
        }
    }
}

// The clock after a seek, told without seeking: what a seek and a read of
// the clock give, on the soundtrack round its loop and to its end, while
// the soundtrack decoded as it plays is left undecoded.
TEST(VorbisAsItPlays, TheClockAfterASeekIsToldWithoutReadingTheSound)
{
    audio::AudioEngine& engine = audio::engine();
    engine.shutdown();
    ASSERT_TRUE(engine.init(audio::Output::offline, 44100));
    const uint64_t length = whole(true)->lengthFrames();
    const auto lengthMs = static_cast<uint32_t>(length * 1000 / 44100);
    const uint32_t moments[] = {0, 1, 999, 4321, 60000, lengthMs - 1, lengthMs, lengthMs + 1, lengthMs + 5000, 2 * lengthMs + 7};
    for (const bool loop : {true, false}) {
        for (const bool readOnly : {false, true}) {
            std::unique_ptr<audio::SoundSource> source = stepped(loop);
            if (readOnly) source = std::make_unique<ReadOnly>(std::move(source));
            audio::MusicTrack music;
            music.channel = engine.addSource(std::move(source), loop ? audio::flag::loop : 0);
            ASSERT_NE(music.channel, 0u);
            std::vector<int32_t> told;
            for (const uint32_t ms : moments) {
                base::FrameClock clock;
                clock.timeMs = -1;
                ASSERT_TRUE(music.clockAfterSeek(ms, clock));
                told.push_back(clock.timeMs);
            }
            if (!readOnly) EXPECT_TRUE(engine.decodeAhead(music.channel, 0)) << "telling it decoded the sound";
            for (size_t i = 0; i < told.size(); ++i) {
                base::FrameClock read;
                read.timeMs = -1;
                ASSERT_TRUE(music.seek(moments[i]));
                music.syncClock(read);
                EXPECT_EQ(told[i], read.timeMs) << moments[i] << " ms, loop " << loop << ", read only " << readOnly;
            }
        }
    }
    audio::MusicTrack none;
    base::FrameClock clock;
    EXPECT_FALSE(none.clockAfterSeek(1000, clock));
    engine.shutdown();
}

}  // namespace
