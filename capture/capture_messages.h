#pragma once

#include <cstdint>
#include <string>

namespace capture {

// What the capture says on standard error, in one voice for a plain run and
// a parallel one: every line starts "invite-capture: ".

// Says why the capture failed; returns its exit status, 1.
int fail(const std::string& message);

// Says why the command line cannot be done, with the usage text when asked;
// returns its exit status, 2.
int refuse(const std::string& message, bool withUsage);

// A demo time as "12.345 s".
std::string timeText(int32_t ms);

struct CapturePlan;

// The sound of a finished capture for its report: "no sound", or
// "1.500 s of soundtrack" ("of silence" when none played).
std::string soundText(const CapturePlan& plan, int64_t soundFrames, bool soundtrack);

// The warnings of a capture whose soundtrack is settled: none plays (the
// sound will be silence), or the range runs past its end (lengthMs: one
// pass, -1 when unknown).
void warnAboutSoundtrack(bool plays, bool withSound, int32_t lengthMs, int32_t endMs);

// What a capture interrupted before it made a frame (or, for the sound
// alone, any sound) says: that nothing is kept. Returns the exit status
// for that signal.
int reportNothingKept(int signal, bool workers, const char* what);

}  // namespace capture
