/*
 * Computes the icon pixel by pixel from the distance to the centre, which picks both the colour
 * and the alpha.
 */
#include "platform/program_icon.h"

#include <algorithm>
#include <cmath>

namespace platform {

void drawProgramIcon(uint8_t* rgba)
{
    const int n = programIconSize;
    const float half = static_cast<float>(n) / 2.0f;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - half, dy = static_cast<float>(y) + 0.5f - half;
            const float r = std::sqrt(dx * dx + dy * dy) / half;
            uint8_t* p = rgba + (y * n + x) * 4;
            // Alpha falls from full to zero over the outermost pixel of the radius, smoothing the
            // edge: r = 0.96875 gives 0.5, stored as 127.
            const float a = std::clamp((1.0f - r) * 16.0f, 0.0f, 1.0f);
            const bool rim = r > 0.8f;
            p[0] = rim ? 60 : 250;
            p[1] = rim ? 30 : static_cast<uint8_t>(150.0f - 60.0f * r);
            p[2] = rim ? 10 : 30;
            p[3] = static_cast<uint8_t>(a * 255.0f);
        }
    }
}

}  // namespace platform
