// invite-capture with a longer farewell than the program's, whose fade
// outlasts its pitch slide: its serial, parallel and sound-only runs must
// still agree on where the sound and the frames end (farewell_capture.sh).
// Its workers are this program too, so they run the same farewell.
#include "audio/fade_out.h"
#include "capture/capture_loop.h"

int main(int argc, char** argv)
{
    constexpr audio::Farewell longer = {1000.0f, 600, 500, -1.0f, 350, 1};
    return capture::runCapture(argc, argv, longer);
}
