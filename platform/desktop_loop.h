#pragma once

#include "platform/app.h"

// The loop of the desktop backends (linux/, win32/), made of their steps:
// every waiting event before a frame, so that what the viewer did always
// goes first; a frame that has nothing to draw waits for the next event, or
// for a millisecond at most while something (the farewell's sound) runs on
// without events.
namespace platform {

inline bool runDesktopApp(const AppConfig& config, const AppCallbacks& callbacks)
{
    if (!openWindow(config, callbacks)) return false;
    bool running = callbacks.start == nullptr || callbacks.start(callbacks.user);
    while (running) {
        if (handleEvent()) continue;
        const NextPass next = callbacks.frame != nullptr ? callbacks.frame(callbacks.user) : NextPass::end;
        if (next == NextPass::end) running = false;
        else if (next == NextPass::waitForEvent) waitForEvent(0);
        else if (next == NextPass::soon) waitForEvent(1);
    }
    if (callbacks.stop != nullptr) callbacks.stop(callbacks.user);
    closeWindow();
    return true;
}

}  // namespace platform
