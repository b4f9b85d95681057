#pragma once

#include <cstdint>

#include "base/program_records.h"

namespace shell {

// Advances the clock at the start of a loop frame. On the first loop frame
// (frameCount 1) demo time 0 is put on a tick edge of the timer.
void advanceFrameClock(base::FrameClock& clock, int32_t frameCount, uint32_t (*timer)());

}  // namespace shell
