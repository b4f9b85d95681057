/*
 * Resamples images of tightly packed byte texels on the CPU, for building mipmap levels. A side
 * that is not a power of two gets its target from nearestPowerOfTwo, scaleImage resamples the
 * image to that size, and halveImage then makes each smaller level from the one above. Results are
 * new vectors and the input is only read. Sizes are not checked: sides must be positive and the
 * input must hold width x height x components bytes.
 */
#include "gl11/mipmaps.h"

#include <cmath>
#include <cstddef>

namespace gl11 {

// Halved sides round down, so an odd last row or column is not read: a 5 x 3 image gives 2 x 1
// from its first four columns and two rows.
std::vector<uint8_t> halveImage(const uint8_t* above, int width, int height, int components)
{
    const size_t k = static_cast<size_t>(components);
    // Texels of a single row or a single column both lie one after another in memory, so one loop
    // over neighbouring pairs serves either shape. The 2 x 2 path would compute a zero side here.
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
                // Adding 2 before dividing by 4 rounds to nearest: 1, 2, 2, 2 sums to 9 with it
                // and gives 2. Four texels of 255 make 1022, which still gives 255, so the byte
                // cannot overflow.
                const int sum = top[left] + top[right] + bottom[left] + bottom[right] + 2;
                below[(r * w + col) * k + c] = static_cast<uint8_t>(sum / 4);
            }
        }
    }
    return below;
}

}  // namespace gl11

namespace gl11 {

int nearestPowerOfTwo(int side)
{
    int power = 1;
    for (unsigned v = static_cast<unsigned>(side); v > 1; v >>= 1) {
        if (v == 3) return power * 4;
        power *= 2;
    }
    return power;
}

std::vector<uint8_t> scaleImage(const uint8_t* in, int width, int height, int outWidth, int outHeight,
                                int components)
{
    // An exact halving of both sides rounds to nearest, whereas the code below truncates: a block
    // of 1, 2, 2, 2 gives 2 here, but its mean of 1.75 would become 1 there.
    if (width == outWidth * 2 && height == outHeight * 2) return halveImage(in, width, height, components);
    const size_t k = static_cast<size_t>(components);
    const size_t row = static_cast<size_t>(width) * k;
    const size_t size = row * static_cast<size_t>(height);
    // GLU's box may reach one texel past the last column, with weight 0.
    auto at = [&](size_t index) -> float { return index < size ? in[index] : 0; };
    std::vector<uint8_t> out(static_cast<size_t>(outWidth) * static_cast<size_t>(outHeight) * k);
    // The sums run in single precision, in the order GLU makes them, so the
    // truncated means come out alike.
    const float convy = static_cast<float>(height) / static_cast<float>(outHeight);
    const float convx = static_cast<float>(width) / static_cast<float>(outWidth);
    // The box size is split into whole texels and a fraction, so that positions advance without
    // losing the index: 5 texels onto 4 is 1.25, kept as 1 and 0.25.
    const int convyInt = static_cast<int>(std::floor(convy));
    const float convyFloat = convy - static_cast<float>(convyInt);
    const int convxInt = static_cast<int>(std::floor(convx));
    const float convxFloat = convx - static_cast<float>(convxInt);
    const float area = convx * convy;
    // Each end of the box is a texel index plus a fraction of the way into that texel.
    int lowyInt = 0, highyInt = convyInt;
    float lowyFloat = 0, highyFloat = convyFloat;
    for (int i = 0; i < outHeight; ++i) {
        if (highyInt >= height) highyInt = height - 1;
        int lowxInt = 0, highxInt = convxInt;
        float lowxFloat = 0, highxFloat = convxFloat;
        for (int j = 0; j < outWidth; ++j) {
            // Room for four components, so components must not exceed 4.
            float totals[4] = {0, 0, 0, 0};
            const size_t xindex = static_cast<size_t>(lowxInt) * k;
            auto add = [&](size_t texel, float weight) {
                for (size_t c = 0; c < k; ++c) totals[c] += at(texel + c) * weight;
            };
            const size_t lowRow = static_cast<size_t>(lowyInt) * row, highRow = static_cast<size_t>(highyInt) * row;
            // The box spans several rows and columns. Its first row is added with both corners,
            // then its last row, then the left and right edge texels of the rows between; the
            // interior is left to the loop further down.
            if (highyInt > lowyInt && highxInt > lowxInt) {
                float yPercent = 1 - lowyFloat;
                size_t t = xindex + lowRow;
                add(t, yPercent * (1 - lowxFloat));
                size_t left = t;
                for (int l = lowxInt + 1; l < highxInt; ++l) add(t += k, yPercent);
                t += k;
                size_t right = t;
                add(t, yPercent * highxFloat);
                yPercent = highyFloat;
                t = xindex + highRow;
                add(t, yPercent * (1 - lowxFloat));
                for (int l = lowxInt + 1; l < highxInt; ++l) add(t += k, yPercent);
                t += k;
                add(t, yPercent * highxFloat);
                for (int m = lowyInt + 1; m < highyInt; ++m) {
                    left += row;
                    right += row;
                    for (size_t c = 0; c < k; ++c)
                        totals[c] += at(left + c) * (1 - lowxFloat) + at(right + c) * highxFloat;
                }
            } else if (highyInt > lowyInt) {
                // The box lies within one column, so its width is the difference of the two
                // fractions.
                const float xPercent = highxFloat - lowxFloat;
                size_t t = xindex + lowRow;
                add(t, (1 - lowyFloat) * xPercent);
                for (int m = lowyInt + 1; m < highyInt; ++m) add(t += row, xPercent);
                t += row;
                add(t, xPercent * highyFloat);
            } else if (highxInt > lowxInt) {
                // Likewise within one row, where the height is the difference.
                const float yPercent = highyFloat - lowyFloat;
                size_t t = xindex + lowRow;
                add(t, (1 - lowxFloat) * yPercent);
                for (int l = lowxInt + 1; l < highxInt; ++l) add(t += k, yPercent);
                t += k;
                add(t, yPercent * highxFloat);
            } else {
                // The box lies inside one texel. For 3 x 3 onto 4 x 4, the first box is 0.75 x
                // 0.75, so a texel of 200 adds 112.5, and dividing by the area of 0.5625 gives 200
                // back.
                add(xindex + lowRow, (highyFloat - lowyFloat) * (highxFloat - lowxFloat));
            }
            // The texels wholly inside the box.
            size_t t0 = xindex + k + static_cast<size_t>(lowyInt + 1) * row;
            // Runs only when whole rows and columns lie strictly between the ends, so the narrow
            // cases above add nothing here.
            for (int m = lowyInt + 1; m < highyInt; ++m, t0 += row) {
                size_t t = t0;
                for (int l = lowxInt + 1; l < highxInt; ++l, t += k) {
                    for (size_t c = 0; c < k; ++c) totals[c] += at(t + c);
                }
            }
            const size_t o = (static_cast<size_t>(i) * static_cast<size_t>(outWidth) + static_cast<size_t>(j)) * k;
            for (size_t c = 0; c < k; ++c) out[o + c] = static_cast<uint8_t>(totals[c] / area);
            // The next box starts where this one ends, so a texel cut by the border is shared
            // between the two.
            lowxInt = highxInt;
            lowxFloat = highxFloat;
            highxInt += convxInt;
            highxFloat += convxFloat;
            // A fraction of exactly 1 is kept, not carried. For 3 onto 4 the ends are 0.75, 1.5,
            // 2.25 and 3, and the last stays texel 2 with fraction 1 instead of moving to texel 3,
            // past the row.
            if (highxFloat > 1) {
                highxFloat -= 1;
                ++highxInt;
            }
        }
        lowyInt = highyInt;
        lowyFloat = highyFloat;
        highyInt += convyInt;
        highyFloat += convyFloat;
        if (highyFloat > 1) {
            highyFloat -= 1;
            ++highyInt;
        }
    }
    return out;
}

}  // namespace gl11
