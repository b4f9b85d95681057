#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "platform/window_system.h"
#include "platform/linux/window_record.h"

namespace platform {

int messageBox(WindowHandle owner, const char* text, const char* caption, uint32_t flags)
{
    const char* title = caption != nullptr ? caption : "Error";
    // Always on standard error as well: a dialog may be hidden, and without a
    // display it is the only place the message can go.
    std::fprintf(stderr, "%s: %s\n", title, text);
    bool haveDisplay = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (haveDisplay && (driver == nullptr || (SDL_strcmp(driver, "offscreen") != 0 && SDL_strcmp(driver, "dummy") != 0))) {
        Uint32 kind = (flags & box::iconWarning) == box::iconWarning ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_ERROR;
        SDL_Window* parent = owner != nullptr ? owner->sdlWindow : nullptr;
        SDL_ShowSimpleMessageBox(kind, title, text, parent);
    }
    return 1;
}

}  // namespace platform
