#pragma once

#include "canvas.h"

// Signed distance in pixels to the edge of the ink of a coverage plane
// (coverage 0.5 is the edge): negative inside, positive outside. Exact
// Euclidean distances between pixel centres, refined by the coverage itself
// in the pixels the edge passes through.
Plane signedDistance(const Plane& coverage);
