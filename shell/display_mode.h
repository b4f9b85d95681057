#pragma once

#include <cstdint>

#include "platform/app.h"

namespace shell {

// The window the program asks for: the client size, and the fullscreen
// switch that nothing in the program turns on.
struct DisplaySettings {
    int32_t width = 512;
    int32_t height = 256;
    int32_t fullscreen = 0;
    int32_t refreshRate = 100;      // asked of the fullscreen mode; 0 asks for none
    int32_t windowedWidth = 512;    // what a refused fullscreen switch falls back to
    int32_t windowedHeight = 256;
    int32_t startMaximised = 0;
};

// Asks for a fullscreen mode of the settings' size at their refresh rate; a
// refusal is retried once without the rate (which clears refreshRate). 1 on
// success. The switch is a parameter so that tests can stand in for it.
using DisplayModeSwitch = bool (*)(int32_t width, int32_t height, int32_t frequency);
int32_t changeDisplayMode(DisplaySettings& settings, DisplayModeSwitch call = platform::switchDisplayMode);

// The window's configuration for these settings: with fullscreen set, the
// mode is switched first; a refusal says so in a box and falls back to the
// windowed size. The switch and the box are parameters for the tests.
using MessageBoxCall = int (*)(const char* text, const char* caption, bool warning);
platform::AppConfig windowConfig(DisplaySettings& settings, const char* title,
                                 DisplayModeSwitch call = platform::switchDisplayMode,
                                 MessageBoxCall box = platform::messageBox);

}  // namespace shell
