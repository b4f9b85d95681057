#pragma once

#include <cstdint>

#include "base/program_records.h"

namespace base {

// GL's state as the program starts it, and the viewport and clear every
// frame begins with; setViewport gives back the rectangle it set, for the
// frame's 2D overlays and effects.

void applyGlDefaults();
Viewport setViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void clearBuffers(bool colour, bool depth, bool stencil);

}  // namespace base
