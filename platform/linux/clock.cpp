/*
 * The start point is a function-local static set by the first timeMs call, which therefore returns
 * about 0; the 32-bit cast wraps.
 */
#include <chrono>
#include <thread>

#include "platform/clock.h"

namespace platform {

uint32_t timeMs()
{
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    auto ms = duration_cast<milliseconds>(steady_clock::now() - start).count();
    return static_cast<uint32_t>(ms);
}

void sleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace platform
