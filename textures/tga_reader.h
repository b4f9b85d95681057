#pragma once

#include <cstdint>

#include "base/image.h"

namespace textures {

// A truncated pixel area keeps the header's size, as long as the file could
// plausibly have been cut short: the pixel rows may need at most twice the
// bytes that follow the header, plus this many. So the memory a file costs
// grows with its size, and an 18-byte file cannot ask for a gigabyte.
constexpr uint64_t truncatedTgaAllowance = uint64_t{4} << 20;
// Whether stated pixel bytes are held by presentBytes by that rule.
bool pixelBytesFit(uint64_t statedBytes, uint64_t presentBytes);

// Reads an uncompressed 24- or 32-bit TGA file into an owned image, rows in
// stored order; an empty image when the file is missing, short or unsupported,
// when its stated width or height exceeds largestSide (what the texture it is
// read for can hold: see largestTextureSide), or when the file is far too
// short for its stated size (pixelBytesFit). A truncated pixel area otherwise
// gives the header's size, the missing rows zero.
base::RgbaImage readTga(const char* path, int32_t largestSide = base::largestImageSide);

}  // namespace textures
