/*
 * Carries the drawn picture from GL's read buffer to the form the files want: rows turned top
 * first, size changed, alpha removed. The pictures are tightly packed bytes with interleaved
 * channels, so a row is width times channels bytes and nothing pads it. readFramePixels fills the
 * caller's picture and turns it through flipRows, which works in place; the other functions leave
 * their source alone and return a picture of their own.
 */
#include "capture/frame_pixels.h"

#include <algorithm>
#include <cstring>

#include "base/gl.h"

namespace capture {

void readFramePixels(int32_t width, int32_t height, png::Picture& frame)
{
    frame.width = width;
    frame.height = height;
    frame.channels = 4;
    // The buffer must have its full size before GL writes into it. A picture reused for frames of
    // one size keeps its memory here.
    frame.pixels.resize(static_cast<size_t>(width) * height * 4);
    // RGBA rows are whole words, so the pack alignment cannot pad them.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, frame.pixels.data());
    flipRows(frame);
}

void flipRows(png::Picture& picture)
{
    const size_t stride = static_cast<size_t>(picture.width) * picture.channels;
    std::vector<uint8_t> row(stride);
    // Rows are swapped from both ends towards the middle; an odd height leaves its middle row
    // alone, and a height of 0 swaps nothing.
    for (int32_t top = 0, bottom = picture.height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = picture.pixels.data() + stride * top;
        uint8_t* b = picture.pixels.data() + stride * bottom;
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
}

png::Picture upscaleNearest(const png::Picture& source, int32_t width, int32_t height)
{
    png::Picture out;
    out.width = width;
    out.height = height;
    out.channels = source.channels;
    const size_t n = static_cast<size_t>(source.channels);
    out.pixels.resize(static_cast<size_t>(width) * height * n);
    // Byte offsets of the source columns, worked out once and used for each row made. From 2 to 5
    // columns of 4 channels they are 0, 0, 0, 4, 4.
    std::vector<size_t> columnOffset(static_cast<size_t>(width));
    for (int32_t x = 0; x < width; ++x)
        columnOffset[static_cast<size_t>(x)] = static_cast<size_t>(int64_t(x) * source.width / width) * n;
    const size_t sourceStride = static_cast<size_t>(source.width) * n;
    const size_t stride = static_cast<size_t>(width) * n;
    // No source row is -1, so the first row is built from the source and the copy below never
    // reaches before the buffer.
    int64_t previousRow = -1;
    for (int32_t y = 0; y < height; ++y) {
        const int64_t sy = int64_t(y) * source.height / height;
        uint8_t* dst = out.pixels.data() + stride * y;
        if (sy == previousRow) {
            // The same source row again: copy the row just made.
            std::memcpy(dst, dst - stride, stride);
            continue;
        }
        const uint8_t* src = source.pixels.data() + sourceStride * static_cast<size_t>(sy);
        for (int32_t x = 0; x < width; ++x)
            std::memcpy(dst + n * static_cast<size_t>(x), src + columnOffset[static_cast<size_t>(x)], n);
        previousRow = sy;
    }
    return out;
}

png::Picture dropAlpha(const png::Picture& source)
{
    // A picture without four channels comes back as a plain copy.
    if (source.channels != 4) return source;
    png::Picture out;
    out.width = source.width;
    out.height = source.height;
    out.channels = 3;
    const size_t count = static_cast<size_t>(source.width) * source.height;
    out.pixels.resize(count * 3);
    for (size_t i = 0; i < count; ++i) std::memcpy(&out.pixels[3 * i], &source.pixels[4 * i], 3);
    return out;
}

png::Picture downsample(const png::Picture& source, int32_t factor)
{
    png::Picture out;
    out.width = source.width / factor;
    out.height = source.height / factor;
    out.channels = source.channels;
    const int32_t n = source.channels;
    out.pixels.assign(static_cast<size_t>(out.width) * out.height * n, 0);
    const int32_t area = factor * factor;
    // One sum per channel of one output row, cleared before each row and filled from factor source
    // rows.
    std::vector<int32_t> sums(static_cast<size_t>(out.width) * n);
    for (int32_t y = 0; y < out.height; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int32_t dy = 0; dy < factor; ++dy) {
            const uint8_t* src = source.pixels.data() + (static_cast<size_t>(y * factor + dy) * source.width) * n;
            for (int32_t x = 0; x < out.width * factor; ++x)
                for (int32_t c = 0; c < n; ++c) sums[static_cast<size_t>((x / factor) * n + c)] += src[x * n + c];
        }
        uint8_t* dst = out.pixels.data() + static_cast<size_t>(y) * out.width * n;
        // Half the area is added so that the division rounds to nearest: with factor 2, the bytes
        // 10, 11, 11, 11 sum to 43 and give 45 / 4 = 11, not 10.
        for (size_t i = 0; i < sums.size(); ++i) dst[i] = static_cast<uint8_t>((sums[i] + area / 2) / area);
    }
    return out;
}

}  // namespace capture
