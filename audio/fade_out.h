#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace audio {

class AudioEngine;

// The soundtrack's farewell. The playback rate falls to 1000 Hz over 500 ms;
// 300 ms in, the volume fades to silence over 200 ms, which stops the
// channel. wait(ms) lets that much time pass; it is called once for the
// 300 ms and then every millisecond until both slides are over and heard.
void slideDownAndFade(AudioEngine& engine, uint32_t channel, const std::function<void(uint32_t ms)>& wait);

// How long the farewell lasts: the later of the pitch slide's and the fade's
// ends, in milliseconds of sound. A demo playing silent waits as long.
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
