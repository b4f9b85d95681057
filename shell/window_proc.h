#pragma once

#include "platform/window_system.h"

// The window procedure of the program's one window.
platform::Result windowProc(platform::WindowHandle window, uint32_t message, platform::WordParam wParam,
                            platform::LongParam lParam);
