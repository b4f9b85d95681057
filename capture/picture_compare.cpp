/*
 * Measures how far one picture lies from another in a single pass over the pixels plus one
 * histogram per picture, then judges the figures against a set of bounds. The measuring step takes
 * the per-pixel threshold itself, so the verdict relies on the caller having passed the one that
 * belongs to the same tolerance. The difference picture is computed separately from the pixels and
 * needs neither result.
 */
#include "capture/picture_compare.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace capture {

namespace {

constexpr int32_t binCount = 8;   // coarse bins of 256 / 8 = 32 levels

using Histogram = std::array<std::array<int64_t, binCount>, 3>;

// Reads three channels per pixel without checking, so it may run only after the caller has
// established that they exist. Level 31 gives 31 * 8 / 256 = 0 and level 32 gives 1.
Histogram histogram(const png::Picture& p)
{
    Histogram h{};
    const size_t count = static_cast<size_t>(p.width) * p.height;
    for (size_t i = 0; i < count; ++i)
        for (size_t c = 0; c < 3; ++c) ++h[c][p.pixels[i * size_t(p.channels) + c] * binCount / 256];
    return h;
}

}  // namespace

PictureDifference comparePictures(const png::Picture& a, const png::Picture& b, int32_t threshold)
{
    PictureDifference d;
    d.sameSize = a.width == b.width && a.height == b.height && a.width > 0 && a.height > 0 &&
                 a.channels >= 3 && b.channels >= 3;
    // The other fields keep their defaults here, and withinTolerance rejects on sameSize first.
    if (!d.sameSize) return d;
    const size_t count = static_cast<size_t>(a.width) * a.height;
    int64_t sum = 0;
    int64_t off = 0;
    int64_t channelSum[3] = {0, 0, 0};
    int64_t levelSum[3] = {0, 0, 0};
    for (size_t i = 0; i < count; ++i) {
        // Each picture steps by its own channel count, so RGB can be compared with RGBA.
        const uint8_t* p = &a.pixels[i * static_cast<size_t>(a.channels)];
        const uint8_t* q = &b.pixels[i * static_cast<size_t>(b.channels)];
        int32_t largest = 0;
        for (int c = 0; c < 3; ++c) {
            largest = std::max(largest, std::abs(int32_t(p[c]) - int32_t(q[c])));
            // The sign is kept so that opposite differences cancel and only an even shift remains.
            channelSum[c] += int32_t(p[c]) - int32_t(q[c]);
            levelSum[c] += int32_t(p[c]) + int32_t(q[c]);
        }
        d.largest = std::max(d.largest, largest);
        sum += largest;
        if (largest > threshold) ++off;
    }
    d.mean = static_cast<double>(sum) / static_cast<double>(count);
    d.fractionOff = static_cast<double>(off) / static_cast<double>(count);
    for (int c = 0; c < 3; ++c) {
        d.meanShift[c] = static_cast<double>(channelSum[c]) / static_cast<double>(count);
        d.meanLevel[c] = static_cast<double>(levelSum[c]) / 2.0 / static_cast<double>(count);
    }

    const Histogram ha = histogram(a), hb = histogram(b);
    // The default of 1 would otherwise win every max below.
    d.histogramShift = 0;
    for (size_t c = 0; c < 3; ++c) {
        int64_t moved = 0;
        for (int32_t bin = 0; bin < binCount; ++bin) moved += std::abs(ha[c][bin] - hb[c][bin]);
        // Each pixel that changed bins is counted once where it left and once
        // where it arrived.
        d.histogramShift = std::max(d.histogramShift, static_cast<double>(moved) / 2.0 / static_cast<double>(count));
    }

    return d;
}

bool withinTolerance(const PictureDifference& d, const PictureTolerance& tolerance)
{
    if (!d.sameSize || d.fractionOff > tolerance.fraction || d.mean > tolerance.meanDifference) return false;
    // With the default tolerance, a mean level of 100 allows a shift of 1.0 + 0.015 * 100 = 2.5
    // levels either way.
    for (int c = 0; c < 3; ++c)
        if (std::fabs(d.meanShift[c]) > tolerance.meanShift + tolerance.meanShare * d.meanLevel[c]) return false;
    return d.histogramShift <= tolerance.histogramShift;
}

png::Picture differencePicture(const png::Picture& a, const png::Picture& b)
{
    png::Picture out;
    // A mismatch yields a default-constructed picture.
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
            // Differences of 64 and more saturate: 63 becomes 252, 64 would be 256 and is held at
            // 255.
            out.pixels[i * 3 + c] = static_cast<uint8_t>(std::min(255, diff * 4));
        }
    return out;
}

}  // namespace capture
