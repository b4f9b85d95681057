/*
 * Builds the mode request afresh on each try, so that clearing refreshRate also drops the
 * frequency field from the next one.
 */
#include "shell/display_mode.h"

#include "base/program_records.h"

int32_t changeDisplayMode(GlWindow& window, DisplayModeCall call)
{
    for (;;) {
        platform::DisplayMode mode{};
        mode.size = 156;
        mode.bitsPerPixel = 32;
        mode.width = static_cast<uint32_t>(window.width);
        mode.height = static_cast<uint32_t>(window.height);
        mode.frequency = static_cast<uint32_t>(window.refreshRate);
        mode.fields = platform::displayField::bitsPerPixel | platform::displayField::width |
                      platform::displayField::height;
        if (window.refreshRate != 0) mode.fields |= platform::displayField::frequency;
        if (call(&mode, platform::displayFullscreen) == platform::displayChangeSuccessful) return 1;
        // A rate of 0 means no rate was asked for, which ends the loop: starting at 60, two
        // refusals return 0, the first having cleared the rate.
        if (window.refreshRate == 0) return 0;
        // Once more without asking for a refresh rate.
        window.refreshRate = 0;
    }
}
