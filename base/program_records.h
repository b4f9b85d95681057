#pragma once

#include <cstdint>

namespace base {

// Plain records that several rooms pass each other: the frame clock, the
// viewport (what setViewport, base/gl_defaults.h, last gave glViewport).

struct FrameClock {
    int32_t timeMs = 0;      // demo time; the soundtrack position overrides it
    uint32_t startTick = 0;  // the timer reading taken as demo time 0
};

// The rectangle last given to glViewport, origin at the lower-left corner.
struct Viewport {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

}  // namespace base
