#pragma once

#include "base/image.h"
#include "base/int_pair_table.h"

namespace models {

// The board's trace network, constant program data: 69 pads, 153 points,
// 125 links and the 8 x 16 path grid (rows end at -1, padded with 0).
base::IntPairTable padPointTable();
base::IntPairTable tracePointTable();
base::IntPairTable traceLinkTable();
base::IntGrid tracePathGrid();

}  // namespace models
