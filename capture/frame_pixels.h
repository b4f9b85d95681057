#pragma once

#include <cstdint>
#include <vector>

#include "png/png_file.h"

namespace capture {

// Pixel work between the frame buffer and the files.

// Reads the current GL read buffer's lower-left width x height pixels as
// RGBA, top row first (GL's row 0 is the bottom one).
void readFramePixels(int32_t width, int32_t height, png::Picture& frame);

// Turns the picture upside down in place.
void flipRows(png::Picture& picture);

// Nearest-neighbour resize: output pixel (x, y) takes source pixel
// (floor(x * w / W), floor(y * h / H)); a whole factor repeats every pixel
// in a block.
png::Picture upscaleNearest(const png::Picture& source, int32_t width, int32_t height);

// The RGB channels of an RGBA picture (the frame buffer's alpha is no part
// of what the window shows).
png::Picture dropAlpha(const png::Picture& source);

// Box-filtered reduction by a whole factor in each direction (any channel
// count); the picture's size must be a multiple of it.
png::Picture downsample(const png::Picture& source, int32_t factor);

}  // namespace capture
