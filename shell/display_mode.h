#pragma once

#include <cstdint>

#include "platform/window_system.h"

struct GlWindow;

// Asks for a fullscreen mode of the window's size at its refresh rate; a
// refusal is retried once without the rate (which clears refreshRate).
// The display call is a parameter so that tests can stand in for it.
using DisplayModeCall = int (*)(const platform::DisplayMode*, uint32_t);
int32_t changeDisplayMode(GlWindow& window, DisplayModeCall call = platform::changeDisplaySettings);
