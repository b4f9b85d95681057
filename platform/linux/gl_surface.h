#pragma once

#include <SDL.h>

namespace platform {

// Asks SDL for the one GL surface the program draws on: double-buffered
// RGB with 24 depth and 8 stencil bits, compatibility profile. Must be set
// before the window is made.
void requestGlSurface();

// The program's window while it is open (the message box's parent), else null.
SDL_Window* appWindow();

}  // namespace platform
