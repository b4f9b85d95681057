// The drawings through Mesa's own GL 1.1 and GLU: the reference.
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "scenes.h"

namespace mesa {
#include "scenes.inc"
}  // namespace mesa
