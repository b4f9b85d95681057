#pragma once

#include "canvas.h"

// A white square that darkens softly to black at its border, mirror
// symmetric in both directions and about its diagonals.
Canvas paintVignette();

// A white star glow with thin rays on black; black in the corners, and
// symmetric like the vignette.
Canvas paintStarburst();
