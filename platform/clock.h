#pragma once

#include <cstdint>

// The millisecond clock and a sleep, apart from the window system so that
// the music track and the shell's loop take only what they use.
//   linux/clock.cpp: std::chrono's steady clock, counted from the first call;
//                    the sleep is std::this_thread::sleep_for.
//   win32/clock.cpp: the multimedia timer (timeGetTime, milliseconds since
//                    Windows started) and Sleep.
//   web/clock.cpp:   the page's monotonic clock (performance.now), counted
//                    from the first call; the sleep is a busy wait, since
//                    the page's thread cannot sleep (the web shell never
//                    sleeps: its farewell is looked at from frame to frame).
// None fakes the time; all wrap at 2^32 ms.
namespace platform {

// Milliseconds since an arbitrary start, wrapping at 2^32; and a sleep.
uint32_t timeMs();
void sleepMs(uint32_t ms);

}  // namespace platform
