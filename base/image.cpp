#include "base/image.h"

#include <cstdint>
#include <cstdlib>

namespace base {

RgbaImage makeOwnedImage(int32_t rows, int32_t columns)
{
    RgbaImage image;
    if (rows <= 0 || columns <= 0) return image;
    size_t n = static_cast<size_t>(rows) * static_cast<size_t>(columns);
    // count and the element index are 32-bit: a larger image cannot be held.
    if (n > static_cast<size_t>(INT32_MAX)) return image;
    auto* pixels = static_cast<uint32_t*>(std::calloc(n, sizeof(uint32_t)));
    if (pixels == nullptr) return image;
    image.pixels = pixels;
    image.owns = 1;
    image.count = static_cast<int32_t>(n);
    image.rows = rows;
    image.columns = columns;
    return image;
}

RgbaImage wrapImage(const uint32_t* pixels, int32_t rows, int32_t columns)
{
    RgbaImage image;
    // The image never writes through a wrapped pointer: owns is 0 and the
    // pictures it wraps are only ever read.
    image.pixels = const_cast<uint32_t*>(pixels);
    image.owns = 0;
    image.count = rows * columns;
    image.rows = rows;
    image.columns = columns;
    return image;
}

void releaseImage(RgbaImage& image)
{
    if (image.owns) std::free(image.pixels);
    image.pixels = nullptr;
    image.count = 0;
}

}  // namespace base
