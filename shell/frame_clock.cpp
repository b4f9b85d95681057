#include "shell/frame_clock.h"

namespace shell {

void advanceFrameClock(base::FrameClock& clock, int32_t frames, uint32_t (*timer)())
{
    if (frames == 1) {
        // Demo time 0 falls on a tick edge: wait for the timer to move on.
        uint32_t t0 = timer();
        do {
            clock.startTick = timer();
        } while (clock.startTick == t0);
        clock.timeMs = 0;
        return;
    }
    clock.timeMs = static_cast<int32_t>(timer() - clock.startTick);
}

}  // namespace shell
