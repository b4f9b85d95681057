// A page that plays the soundtrack through the browser's sound output and
// nothing else: the music track, its clock and its farewell as the program
// drives them, without the pictures, so the sound can be measured on its own.
// The page (sound_check.html) makes the AudioContext as the program's page
// does. Each animation frame reads the clock as the frame draw does and
// logs it with the moment of the reading and the context's output timestamp
// (window.inviteClock: [moment ms, clock ms, contextTime, performanceTime]); Escape starts the farewell, which is polled, never
// waited for; then the engine is closed and the page says "ended".
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdint>
#include <cstdlib>

#include "audio/music_track.h"
#include "base/program_records.h"
#include "platform/clock.h"

// The clock the music track's blocking farewell would sleep on; this page
// never calls it.
namespace platform {
uint32_t timeMs() { return static_cast<uint32_t>(emscripten_get_now()); }
void sleepMs(uint32_t) {}
}  // namespace platform

namespace {

audio::MusicTrack track;
base::FrameClock clock;
bool farewell = false;

void setState(const char* state)
{
    EM_ASM({ document.documentElement.dataset.state = UTF8ToString($0); }, state);
}

EM_BOOL onKey(int, const EmscriptenKeyboardEvent* e, void*)
{
    if (!farewell && e->keyCode == 27) {
        farewell = true;
        track.beginFadeOut();
        setState("farewell");
    }
    return EM_TRUE;
}

EM_BOOL frame(double, void*)
{
    // The moment of the reading, taken as close to it as can be: the
    // output timestamp is read with it.
    const double readAt = emscripten_get_now();
    track.syncClock(clock);
    EM_ASM(
        {
            var ctx = Module['inviteAudioContext'];
            var stamp = ctx.getOutputTimestamp();
            window['invite']['heardMs'] = $0;
            window['inviteClock'].push([$1, $0, stamp.contextTime, stamp.performanceTime]);
        },
        clock.timeMs, readAt);
    if (farewell && track.fadeOutFinished()) {
        track.close();
        setState("ended");
        return EM_FALSE;
    }
    return EM_TRUE;
}

}  // namespace

int main()
{
    track.play("data/data6.dat");
    const int startMs = EM_ASM_INT({ return Math.round((parseFloat(new URLSearchParams(location.search).get('t')) || 0) * 1000); });
    if (startMs > 0) track.seek(static_cast<uint32_t>(startMs));
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onKey);
    setState("playing");
    emscripten_request_animation_frame_loop(frame, nullptr);
    return 0;
}
