#pragma once

#include <cstdint>

struct FrameClock {
    int32_t timeMs = 0;      // demo time; the soundtrack position overrides it
    uint32_t startTick = 0;  // the timer reading taken as demo time 0
};

extern FrameClock frameClock;

// Advances the clock at the start of a loop frame. On the first loop frame
// (frameCount 1) demo time 0 is put on a tick edge of the timer.
void advanceFrameClock(FrameClock& clock, int32_t frameCount, uint32_t (*timer)());
