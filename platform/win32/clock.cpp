#include <windows.h>
#include <mmsystem.h>

#include "platform/clock.h"

namespace platform {

// The multimedia timer: milliseconds since Windows started, wrapping at 2^32.
uint32_t timeMs() { return timeGetTime(); }

void sleepMs(uint32_t ms) { Sleep(ms); }

}  // namespace platform
