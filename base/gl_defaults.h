#pragma once

#include <cstdint>

#include "base/program_records.h"

// GL's state as the program starts it, and the viewport and clear every
// frame begins with; setViewport keeps the rectangle in the viewport record.

void applyGlDefaults();
void setViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void clearBuffers(bool colour, bool depth, bool stencil);
