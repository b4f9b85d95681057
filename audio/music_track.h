#pragma once

#include <cstdint>

struct FrameClock;

// The soundtrack channel; its play position is the demo's clock.
class MusicTrack {
public:
    // Opens the file as a stream, then as an internet stream, then as a
    // tracker module, and starts it looping.
    void play(const char* path);
    // Puts the play position into clock.timeMs when there is one.
    void syncClock(FrameClock& clock);
    // Slides the pitch down and fades out, waits for both, frees the engine.
    void fadeOutAndClose();

    uint32_t channel = 0;   // 0: none
};
