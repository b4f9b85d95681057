#pragma once

// The whole capture, from the command line to the written files; returns
// the program's exit status: 0 done, 1 failed, 2 bad command line.
int runCapture(int argc, const char* const* argv);
