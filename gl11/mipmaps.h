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

namespace gl11 {

// The power of two GLU rescales a side that is not one to: the nearest, a
// side from 1.5 times a power of two up going to the next.
int nearestPowerOfTwo(int side);

// A width x height image rescaled to outWidth x outHeight as GLU rescales
// unsigned bytes: each texel the mean of the box of the input it covers,
// texels cut by the box's edges weighted by the part inside, the mean
// truncated to a byte.
std::vector<uint8_t> scaleImage(const uint8_t* in, int width, int height, int outWidth, int outHeight,
                                int components);

}  // namespace gl11
