#include <emscripten/emscripten.h>

#include "platform/clock.h"

namespace platform {

uint32_t timeMs()
{
    // The page's monotonic clock (performance.now), counted from the first call.
    static const double start = emscripten_get_now();
    return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now() - start));
}

void sleepMs(uint32_t ms)
{
    // The page's only thread may not sleep: a wait is a busy one. The shell
    // never waits this way (its loop is the animation callback); this serves
    // the rare caller that must.
    const double until = emscripten_get_now() + ms;
    while (emscripten_get_now() < until) {
    }
}

}  // namespace platform
