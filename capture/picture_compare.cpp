#include "capture/picture_compare.h"

#include <algorithm>
#include <cstdlib>

PictureDifference comparePictures(const Picture& a, const Picture& b, int32_t threshold)
{
    PictureDifference d;
    d.sameSize = a.width == b.width && a.height == b.height && a.width > 0 && a.height > 0 &&
                 a.channels >= 3 && b.channels >= 3;
    if (!d.sameSize) return d;
    const size_t count = static_cast<size_t>(a.width) * a.height;
    int64_t sum = 0;
    int64_t off = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &a.pixels[i * static_cast<size_t>(a.channels)];
        const uint8_t* q = &b.pixels[i * static_cast<size_t>(b.channels)];
        int32_t largest = 0;
        for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(int32_t(p[c]) - int32_t(q[c])));
        d.largest = std::max(d.largest, largest);
        sum += largest;
        if (largest > threshold) ++off;
    }
    d.mean = static_cast<double>(sum) / static_cast<double>(count);
    d.fractionOff = static_cast<double>(off) / static_cast<double>(count);
    return d;
}

bool withinTolerance(const PictureDifference& d, const PictureTolerance& tolerance)
{
    return d.sameSize && d.fractionOff <= tolerance.fraction;
}

Picture differencePicture(const Picture& a, const Picture& b)
{
    Picture out;
    if (a.width != b.width || a.height != b.height || a.channels < 3 || b.channels < 3) return out;
    out.width = a.width;
    out.height = a.height;
    out.channels = 3;
    const size_t count = static_cast<size_t>(a.width) * a.height;
    out.pixels.resize(count * 3);
    for (size_t i = 0; i < count; ++i)
        for (size_t c = 0; c < 3; ++c) {
            const int32_t diff = std::abs(int32_t(a.pixels[i * size_t(a.channels) + c]) -
                                          int32_t(b.pixels[i * size_t(b.channels) + c]));
            out.pixels[i * 3 + c] = static_cast<uint8_t>(std::min(255, diff * 4));
        }
    return out;
}
