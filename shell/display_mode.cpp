/*
 * Builds the window's configuration from the display settings, trying the fullscreen mode first
 * when it is set. Both functions write to the caller's settings, so a cleared rate or a fallback
 * size is still there afterwards.
 */
#include "shell/display_mode.h"

namespace shell {

int32_t changeDisplayMode(DisplaySettings& settings, DisplayModeSwitch call)
{
    // At most two attempts: a refusal at rate 100 clears it and asks again with 0, and a refusal
    // at 0 gives up.
    for (;;) {
        if (call(settings.width, settings.height, settings.refreshRate)) return 1;
        if (settings.refreshRate == 0) return 0;
        // Once more without asking for a refresh rate.
        settings.refreshRate = 0;
    }
}

platform::AppConfig windowConfig(DisplaySettings& settings, const char* title, DisplayModeSwitch call,
                                 MessageBoxCall box)
{
    if (settings.fullscreen && !changeDisplayMode(settings, call)) {
        box("Mode switch failed.\nRunning in windowed mode.", "Error", true);
        settings.fullscreen = 0;
        settings.width = settings.windowedWidth;
        settings.height = settings.windowedHeight;
    }
    platform::AppConfig config;
    config.width = settings.width;
    config.height = settings.height;
    config.title = title;
    config.startMaximised = settings.startMaximised != 0;
    config.fullscreen = settings.fullscreen != 0;
    return config;
}

}  // namespace shell
