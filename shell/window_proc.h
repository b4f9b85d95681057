#pragma once

#include "platform/window_system.h"

// The window procedure of the program's one window.
platform::Result windowProc(platform::WindowHandle window, uint32_t message, platform::WordParam wParam,
                            platform::LongParam lParam);

// Where the window procedure hands every message it does not answer itself,
// returning what that gives: the window system's default handling. The tests
// put a handler of their own here to see which messages are passed on.
extern platform::WindowProc passOnMessage;
