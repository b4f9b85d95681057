#pragma once

#include <cstdint>

// The rectangle last given to glViewport, origin at the lower-left corner.
struct Viewport {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

extern Viewport viewport;

void applyGlDefaults();
void setViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void clearBuffers(bool colour, bool depth, bool stencil);
