#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "platform/app.h"
#include "platform/linux/gl_surface.h"

namespace platform {

namespace {

// A box that cannot be shown is said once on standard error, with the reason:
// the message itself is already there, and the program goes on as if the box
// had been dismissed. SDL's X11 box, for one, needs the X core fonts.
void reportUnshownBox(const char* reason)
{
    static bool reported = false;
    if (reported) return;
    reported = true;
    std::fprintf(stderr, "invite: cannot show the message box: %s\n", reason);
}

bool isHeadlessDriver(const char* driver)
{
    return driver != nullptr && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
}

}  // namespace

int messageBox(const char* text, const char* caption, bool warning)
{
    const char* title = caption != nullptr ? caption : "Error";
    // Always on standard error as well: a dialog may be hidden, and without a
    // display it is the only place the message can go.
    std::fprintf(stderr, "%s: %s\n", title, text);
    // Off-screen and dummy drivers are chosen on purpose (capture, tests):
    // there is nothing to show a box on, and nothing has failed.
    if (isHeadlessDriver(SDL_GetCurrentVideoDriver())) return 1;
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        reportUnshownBox("no display");
        return 1;
    }
    Uint32 kind = warning ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_ERROR;
    SDL_Window* parent = appWindow();
    if (SDL_ShowSimpleMessageBox(kind, title, text, parent) != 0) reportUnshownBox(SDL_GetError());
    return 1;
}

}  // namespace platform
