#include "gl11/mipmaps.h"

#include <cstddef>

namespace gl11 {

std::vector<uint8_t> halveImage(const uint8_t* above, int width, int height, int components)
{
    const size_t k = static_cast<size_t>(components);
    if (width == 1 || height == 1) {
        const size_t pairs = static_cast<size_t>(width) * static_cast<size_t>(height) / 2;
        std::vector<uint8_t> below(pairs * k);
        for (size_t i = 0; i < pairs; ++i) {
            for (size_t c = 0; c < k; ++c)
                below[i * k + c] = static_cast<uint8_t>((above[2 * i * k + c] + above[(2 * i + 1) * k + c]) / 2);
        }
        return below;
    }
    const size_t w = static_cast<size_t>(width / 2), h = static_cast<size_t>(height / 2);
    const size_t rowAbove = static_cast<size_t>(width) * k;
    std::vector<uint8_t> below(w * h * k);
    for (size_t r = 0; r < h; ++r) {
        const uint8_t* top = above + 2 * r * rowAbove;
        const uint8_t* bottom = top + rowAbove;
        for (size_t col = 0; col < w; ++col) {
            for (size_t c = 0; c < k; ++c) {
                const size_t left = 2 * col * k + c, right = left + k;
                const int sum = top[left] + top[right] + bottom[left] + bottom[right] + 2;
                below[(r * w + col) * k + c] = static_cast<uint8_t>(sum / 4);
            }
        }
    }
    return below;
}

}  // namespace gl11
