#pragma once

#include <cstdint>

#include "capture/capture_options.h"

namespace capture {

// The environment variable that marks a worker of a parallel capture: a
// worker ends with the capture that started it.
constexpr const char* workerVariable = "INVITE_CAPTURE_WORKER";

// The cores this process may run on (its CPU affinity, as taskset sets it).
int32_t availableCores();

// A capture drawn by plan.jobs worker processes at once, over a few segments
// per worker handed out as workers come free. Each worker is a plain run of
// this program over one segment of the range (--start, --end,
// --no-sound, its own off-screen context, LP_NUM_THREADS set to its share of
// the cores); one more renders the soundtrack once (--sound-only). The
// segments are then joined: PNG frames renumbered into the output folder, or
// the h.264 segments joined by ffmpeg's concat with the sound added. An
// interrupt is passed on to every worker; what they finished is kept as far
// as it runs without a gap. Returns the program's exit status.
int runParallel(const CapturePlan& plan, const CaptureOptions& options, bool haveFfmpeg, int32_t cores);

}  // namespace capture
