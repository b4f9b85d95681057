#pragma once

#include <cstdint>

#include "base/program_records.h"

// Window, device context, pixel format and context, and the window shown.
// Each failed step gives back what the steps before it made, leaves the
// window handle null, and says what failed (openWindowFailure).
void openWindow(GlWindow& window);
const char* openWindowFailure();
// Releases the context, the device context, the window, the display mode and
// the window class, clearing each handle.
void closeWindow(GlWindow& window);
