// The browser's entry: the page (index.html, page.js) loads the program,
// which starts up at once (the scene's preparation, the canvas's WebGL 2
// context, the scene loaded and the soundtrack opened) while the start card
// shows: the phase machine's loading. The viewer's click or key calls
// inviteStart, which plays: the first frame, then the browser's animation
// frames carry the same phases as on the desktop (platform/web/app_web.cpp).
// The page is told of each frame, of the farewell and of the end.
#include <emscripten/emscripten.h>

#include <cstdint>

#include "platform/web/canvas_window.h"
#include "shell/entry.h"

namespace {

// What the page is told (page.js: window.invitePage).
EM_JS(void, pageReady, (), { window.invitePage.ready(); });
EM_JS(void, pageFailed, (const char* reason), { window.invitePage.failed(UTF8ToString(reason)); });
EM_JS(void, pageFrameSwapped, (int timeMs), { window.invitePage.frameSwapped(timeMs); });
EM_JS(void, pageSoundClock, (int timeMs), { window.invite.heardMs = timeMs; });
EM_JS(void, pageFarewell, (), { window.invitePage.farewell(); });
EM_JS(void, pageEnded, (), { window.invitePage.ended(); });

shell::DemoRun& demo()
{
    static shell::DemoRun run(false);
    return run;
}

void frameShown(int32_t timeMs, void*)
{
    pageFrameSwapped(timeMs);
    // The soundtrack's position heard now, for the page; nothing without sound.
    shell::DemoShow* show = demo().show();
    const int32_t heard = show != nullptr ? show->heardMs() : -1;
    if (heard >= 0) pageSoundClock(heard);
}

void phaseChanged(shell::Phase phase, void*)
{
    if (phase == shell::Phase::farewell) pageFarewell();
    if (phase == shell::Phase::ended) pageEnded();
}

}  // namespace

// Starts the demo at startSeconds of demo time. still: that one frame is
// drawn and nothing after it (the page's tests compare it with the capture).
extern "C" EMSCRIPTEN_KEEPALIVE void inviteStart(double startSeconds, int still)
{
    shell::PhaseMachine& machine = demo().machine();
    shell::DemoShow* show = demo().show();
    if (machine.phase() != shell::Phase::loading || show == nullptr) return;
    const double ms = startSeconds > 0 && startSeconds < 2147483.0 ? startSeconds * 1000.0 : 0.0;
    const auto startMs = static_cast<uint32_t>(ms);
    if (startMs > 0 && show->scene() != nullptr) show->scene()->music.seek(startMs);
    platform::beginCanvasInput();
    // The first frame is told of when it is shown, the loop's from then on.
    shell::PhaseWatcher watcher;
    watcher.frameShown = frameShown;
    watcher.phaseChanged = phaseChanged;
    machine.watch(watcher);
    machine.play(*show, static_cast<int32_t>(startMs), still != 0);
}

int main()
{
    if (!demo().run()) {
        pageFailed("no WebGL 2 context could be made on the canvas");
        return 1;
    }
    if (demo().fileMissing()) {
        // A file the scene needs is missing; the box has said which.
        pageFailed("a file the demo needs is missing");
        return 1;
    }
    pageReady();
    return 0;
}
