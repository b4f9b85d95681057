#include "audio/fade_out.h"

#include "audio/audio_engine.h"

namespace audio {

namespace {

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
    slideDownAndFade(engine, channel, farewell, wait);
}

void slideDownAndFade(AudioEngine& engine, uint32_t channel, const Farewell& timing,
                      const std::function<void(uint32_t ms)>& wait)
{
    engine.slideAttribute(channel, Attribute::frequency, timing.lowFrequency, timing.pitchMs);
    wait(timing.fadeDelayMs);
    engine.slideAttribute(channel, Attribute::volume, timing.silence, timing.fadeMs);
    while (engine.isSliding(channel)) wait(timing.pollMs);
}

uint32_t farewellMs() { return farewellMs(farewell); }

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
