#include "audio/fade_out.h"

#include "audio/audio_engine.h"

namespace audio {

namespace {

struct Farewell {
    float lowFrequency;      // Hz the pitch falls to
    uint32_t pitchMs;        // over this long
    uint32_t fadeDelayMs;    // then, this long after the pitch starts falling,
    float silence;           // the volume slides to silence and stops the channel
    uint32_t fadeMs;         // over this long
    uint32_t pollMs;         // how often the wait looks whether both are over
};
constexpr Farewell farewell = {1000.0f, 500, 300, -1.0f, 200, 1};

template <class Sample>
void renderFarewell(AudioEngine& engine, uint32_t channel, std::vector<Sample>& out)
{
    const uint64_t rate = engine.outputRate();
    uint64_t elapsedMs = 0;
    // Whole milliseconds of sound, rounded so that n waits of 1 ms come to
    // exactly n ms of frames.
    auto wait = [&](uint32_t ms) {
        const uint64_t from = elapsedMs * rate / 1000;
        elapsedMs += ms;
        const size_t frames = static_cast<size_t>(elapsedMs * rate / 1000 - from);
        const size_t at = out.size();
        out.resize(at + frames * 2);
        engine.render(out.data() + at, frames);
    };
    slideDownAndFade(engine, channel, wait);
}

}  // namespace

void slideDownAndFade(AudioEngine& engine, uint32_t channel, const std::function<void(uint32_t ms)>& wait)
{
    engine.slideAttribute(channel, Attribute::frequency, farewell.lowFrequency, farewell.pitchMs);
    wait(farewell.fadeDelayMs);
    engine.slideAttribute(channel, Attribute::volume, farewell.silence, farewell.fadeMs);
    while (engine.isSliding(channel)) wait(farewell.pollMs);
}

uint32_t farewellMs()
{
    const uint32_t fadeEnd = farewell.fadeDelayMs + farewell.fadeMs;
    return fadeEnd > farewell.pitchMs ? fadeEnd : farewell.pitchMs;
}

void startSlideDownAndFade(AudioEngine& engine, uint32_t channel)
{
    // A device that queues far ahead gives back what it has not played, so
    // the farewell is heard now, not behind the queue; it is mixed at once.
    engine.takeBackQueued();
    engine.slideAttribute(channel, Attribute::frequency, farewell.lowFrequency, farewell.pitchMs);
    engine.slideAttribute(channel, Attribute::volume, farewell.silence, farewell.fadeMs, farewell.fadeDelayMs);
    engine.fillAhead();
}

void renderSlideDownAndFade(AudioEngine& engine, uint32_t channel, std::vector<float>& out)
{
    renderFarewell(engine, channel, out);
}

void renderSlideDownAndFade(AudioEngine& engine, uint32_t channel, std::vector<int16_t>& out)
{
    renderFarewell(engine, channel, out);
}

}  // namespace audio
