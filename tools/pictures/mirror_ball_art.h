#pragma once

#include "canvas.h"

// A green-tinted photograph of a chrome ball in a room with windows, a
// parquet floor and ceiling lights, ray-traced as a sphere map: the pixel at
// (s, t) shows the ball's normal (2s − 1, 2t − 1, ·) seen from straight ahead,
// reflecting the room around the viewer. Painted upright (the floor's
// reflection at the bottom).
Canvas paintMirrorBall();
