/*
 * Prints the capture's errors and warnings to standard error and builds the time and sound texts
 * for its reports. The functions that report an end of the run also hand back an exit status for
 * the caller to pass on; none of them ends the program itself.
 */
#include "capture/capture_messages.h"

#include <cstdio>

#include "capture/capture_options.h"
#include "capture/interrupt.h"
#include "capture/soundtrack_capture.h"

namespace capture {

int fail(const std::string& message)
{
    std::fprintf(stderr, "invite-capture: %s\n", message.c_str());
    return 1;
}

int refuse(const std::string& message, bool withUsage)
{
    // With the usage text, an empty line parts it from the message.
    std::fprintf(stderr, "invite-capture: %s\n%s%s", message.c_str(), withUsage ? "\n" : "",
                 withUsage ? captureUsage() : "");
    return 2;
}

std::string timeText(int32_t ms)
{
    char text[32];
    // The remainder is padded to three digits: 12005 ms gives "12.005 s".
    std::snprintf(text, sizeof text, "%d.%03d s", ms / 1000, ms % 1000);
    return text;
}

std::string soundText(const CapturePlan& plan, int64_t soundFrames, bool soundtrack)
{
    // Without sound in the plan, the other two arguments do not matter.
    if (!plan.sound) return "no sound";
    char text[64];
    std::snprintf(text, sizeof text, "%.3f s of %s", static_cast<double>(soundFrames) / SoundtrackCapture::rate,
                  soundtrack ? "soundtrack" : "silence");
    return text;
}

void warnAboutSoundtrack(bool plays, bool withSound, int32_t lengthMs, int32_t endMs)
{
    if (!plays && withSound) std::fprintf(stderr, "invite-capture: the scene plays no soundtrack; the sound is silence\n");
    // An unknown length, -1, fails the first test, so no warning is given.
    if (lengthMs > 0 && endMs > lengthMs)
        std::fprintf(stderr,
                     "invite-capture: the range runs past the soundtrack's end at %s; from there the soundtrack "
                     "starts over and the demo with it\n",
                     timeText(lengthMs).c_str());
}

int reportNothingKept(int signal, bool workers, const char* what)
{
    std::fprintf(stderr, "invite-capture: interrupted by %s%s before %s was made; nothing is kept\n",
                 interruptName(signal), workers ? "; the workers are stopped" : "", what);
    return interruptStatus(signal);
}

}  // namespace capture
