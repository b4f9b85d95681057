#pragma once

#include <cstdint>

#include "base/image.h"
#include "base/int_pair_table.h"
#include "base/vec3.h"

namespace models {

// Path functions over the trace tables, in doubled coordinates (X, Y) =
// (2x, 2y), with the points of paths 5 to 7 shifted one texture width left.
float pathLength(const base::IntPairTable& points, const base::IntGrid& paths, int32_t p);
// The point at distance d from the start of path p, as (Y, 0, X).
base::Vec3 pointAtDistance(const base::IntPairTable& points, const base::IntGrid& paths, int32_t p, float d);

}  // namespace models
