#pragma once

#include "audio/fade_out.h"

namespace capture {

// The whole capture, from the command line to the written files; returns
// the program's exit status: 0 done, 1 failed, 2 bad command line. The exit
// (--with-exit) runs that farewell, the program's own unless told.
int runCapture(int argc, const char* const* argv, const audio::Farewell& farewell = audio::farewell);

}  // namespace capture
