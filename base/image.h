#pragma once

#include <cstdint>

namespace base {

// A block of 32-bit RGBA pixels in main memory: bytes R, G, B, A, read as the
// little-endian word 0xAABBGGRR. Row 0 is the first row handed to OpenGL
// (texture row t = 0). The same record, holding 32-bit integers, lays out the
// board's path grid (IntGrid).
template <typename Word>
struct Grid {
    Word* pixels = nullptr;
    int32_t owns = 0;     // non-zero: release() frees pixels
    int32_t count = 0;    // rows * columns; 0 when no buffer could be had
    int32_t rows = 0;
    int32_t columns = 0;

    // Checked element access: outside the grid a read gives 0 and a write is
    // dropped. The board generator draws shapes across the border and relies
    // on this.
    Word at(int32_t row, int32_t column) const {
        if (!inside(row, column)) return 0;
        return pixels[row * columns + column];
    }
    void set(int32_t row, int32_t column, Word value) {
        if (inside(row, column)) pixels[row * columns + column] = value;
    }
    bool inside(int32_t row, int32_t column) const {
        return pixels != nullptr && row >= 0 && row < rows && column >= 0 && column < columns;
    }
};

using RgbaImage = Grid<uint32_t>;

// The widest or highest image a texture is made from when no GL context can
// say what it holds, and the most GLU's mipmap builder can take whatever the
// context says: it counts bytes in 32-bit ints and rounds a side up to the
// nearest power of two, so 16384 x 16384 RGBA (1 GiB) is as far as it goes.
constexpr int32_t largestImageSide = 16384;
using IntGrid = Grid<int32_t>;

// An owned, zero-filled image; count 0 and no pixels when allocation fails
// (rows and columns stay 0 then too).
RgbaImage makeOwnedImage(int32_t rows, int32_t columns);
// Wraps constant pixel data that the image does not own.
RgbaImage wrapImage(const uint32_t* pixels, int32_t rows, int32_t columns);
// Frees the pixels when owned; pixels becomes null and count 0.
void releaseImage(RgbaImage& image);

}  // namespace base
