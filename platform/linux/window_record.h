#pragma once

#include <SDL.h>

#include "platform/window_system.h"

namespace platform {

// Asks SDL for the one GL surface the program draws on: double-buffered
// RGB with 24 depth and 8 stencil bits, compatibility profile. Must be set
// before the window is made.
void requestGlSurface();

// What a window handle stands for inside the platform layer.
struct WindowRecord {
    SDL_Window* sdlWindow = nullptr;
    WindowProc proc = nullptr;
    int width = 0;    // client size last reported to the procedure
    int height = 0;
    bool minimised = false;
};

struct DeviceRecord {
    WindowRecord* window = nullptr;
};

struct GlContextRecord {
    SDL_GLContext context = nullptr;
};

}  // namespace platform
