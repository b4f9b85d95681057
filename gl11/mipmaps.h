#pragma once

#include <cstdint>
#include <vector>

// The mipmap levels gluBuild2DMipmaps makes from unsigned bytes, worked out
// on the CPU: each level halves the one above, a texel being the mean of a
// 2 x 2 block rounded to nearest, or, once the image is one texel wide or
// high, the mean of a pair rounded down.
namespace gl11 {

// The level below a width x height image (not both 1) of tightly packed
// texels of `components` bytes: max(width / 2, 1) x max(height / 2, 1).
std::vector<uint8_t> halveImage(const uint8_t* above, int width, int height, int components);

}  // namespace gl11
