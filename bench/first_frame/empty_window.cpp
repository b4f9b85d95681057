// The reference for the first-frame probe: the program's own window and GL
// context, opened as the demo opens them, and one cleared frame swapped, with
// nothing else before it. Run from anywhere; it reads no files.
#include <cstdio>

#include "base/gl.h"
#include "base/gl_defaults.h"
#include "platform/window_system.h"
#include "shell/gl_window.h"

int main()
{
    openWindow(mainWindow);
    if (mainWindow.window == nullptr) {
        const char* reason = openWindowFailure();
        std::fprintf(stderr, "invite_empty_window: %s\n", reason != nullptr ? reason : "no window");
        closeWindow(mainWindow);
        return 1;
    }
    applyGlDefaults();
    setViewport(0, 0, mainWindow.width, mainWindow.height);
    glLoadIdentity();
    clearBuffers(true, true, true);
    glFlush();
    platform::swapBuffers(mainWindow.deviceContext);
    closeWindow(mainWindow);
    return 0;
}
