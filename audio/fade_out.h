#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace audio {

class AudioEngine;

// The farewell's timing.
struct Farewell {
    float lowFrequency;      // Hz the pitch falls to
    uint32_t pitchMs;        // over this long
    uint32_t fadeDelayMs;    // then, this long after the pitch starts falling,
    float silence;           // the volume slides to silence and stops the channel
    uint32_t fadeMs;         // over this long
    uint32_t pollMs;         // how often the wait looks whether both are over
};
constexpr Farewell farewell = {1000.0f, 500, 300, -1.0f, 200, 1};

// How long a farewell lasts: until both slides are over.
constexpr uint32_t farewellMs(const Farewell& f) { return std::max(f.pitchMs, f.fadeDelayMs + f.fadeMs); }

// The soundtrack's farewell. The playback rate falls to 1000 Hz over 500 ms;
// 300 ms in, the volume fades to silence over 200 ms, which stops the
// channel. wait(ms) lets that much time pass; it is called once for the
// 300 ms and then every millisecond until both slides are over and heard.
void slideDownAndFade(AudioEngine& engine, uint32_t channel, const std::function<void(uint32_t ms)>& wait);
// The same with another timing (an offline render of a longer farewell, say).
void slideDownAndFade(AudioEngine& engine, uint32_t channel, const Farewell& timing,
                      const std::function<void(uint32_t ms)>& wait);

// How long the program's own farewell lasts, in milliseconds of sound. A
// demo playing silent waits as long.
uint32_t farewellMs();

// The same farewell started without waiting, for a loop that must never
// block (the browser's): the pitch slide starts now and the fade is set to
// start 300 ms of sound later, so the samples are those of the offline
// render below. The farewell is over, and heard, once isSliding is false.
void startSlideDownAndFade(AudioEngine& engine, uint32_t channel);

// The same farewell on an offline engine, timed in sound: every wait renders
// that many milliseconds of output and appends it to out (interleaved stereo).
void renderSlideDownAndFade(AudioEngine& engine, uint32_t channel, std::vector<float>& out);
void renderSlideDownAndFade(AudioEngine& engine, uint32_t channel, std::vector<int16_t>& out);

}  // namespace audio
