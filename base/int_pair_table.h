#pragma once

#include <cstdint>

namespace base {

// A table of (a, b) pairs of 32-bit ints: element k is pairs[2k], pairs[2k+1].
// The board's trace tables are constant program data that it refers to
// without owning (owns 0).
struct IntPairTable {
    const int32_t* pairs = nullptr;
    int32_t owns = 0;
    int32_t count = 0;

    int32_t first(int32_t k) const { return pairs[2 * k]; }
    int32_t second(int32_t k) const { return pairs[2 * k + 1]; }
};

}  // namespace base
