// The same drawings through the gl11 layer, by the standard names.
#include "gl11/gl.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "scenes.h"

namespace layer {
#include "scenes.inc"
}  // namespace layer
