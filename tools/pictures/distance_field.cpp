#include "distance_field.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float far = 1e20f;

// One-dimensional squared distance transform of sampled function f
// (lower envelope of parabolas).
void transform1d(const std::vector<float>& f, std::vector<float>& d, std::vector<int>& v, std::vector<float>& z)
{
    int n = int(f.size());
    auto intersection = [&](int q, int p) {
        return ((f[size_t(q)] + float(q * q)) - (f[size_t(p)] + float(p * p))) / float(2 * q - 2 * p);
    };
    int k = 0;
    v[0] = 0;
    z[0] = -std::numeric_limits<float>::infinity();
    z[1] = std::numeric_limits<float>::infinity();
    for (int q = 1; q < n; ++q) {
        float s = intersection(q, v[size_t(k)]);
        // z[0] is minus infinity, so k never goes below 0.
        while (s <= z[size_t(k)]) {
            --k;
            s = intersection(q, v[size_t(k)]);
        }
        ++k;
        v[size_t(k)] = q;
        z[size_t(k)] = s;
        z[size_t(k) + 1] = std::numeric_limits<float>::infinity();
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[size_t(k) + 1] < float(q)) ++k;
        int p = v[size_t(k)];
        d[size_t(q)] = float((q - p) * (q - p)) + f[size_t(p)];
    }
}

// Distance from every pixel centre to the nearest pixel centre that is ink
// (inside) or blank (not inside).
Plane distanceTo(const Plane& coverage, bool inside)
{
    int w = coverage.width, h = coverage.height;
    Plane grid(w, h);
    for (size_t i = 0; i < grid.values.size(); ++i)
        grid.values[i] = ((coverage.values[i] >= 0.5f) == inside) ? 0.0f : far;
    int n = std::max(w, h);
    std::vector<float> f(static_cast<size_t>(n)), d(static_cast<size_t>(n)), z(static_cast<size_t>(n) + 1);
    std::vector<int> v(static_cast<size_t>(n));
    for (int x = 0; x < w; ++x) {
        f.resize(size_t(h)), d.resize(size_t(h));
        for (int y = 0; y < h; ++y) f[size_t(y)] = grid.at(x, y);
        transform1d(f, d, v, z);
        for (int y = 0; y < h; ++y) grid.at(x, y) = d[size_t(y)];
    }
    for (int y = 0; y < h; ++y) {
        f.resize(size_t(w)), d.resize(size_t(w));
        for (int x = 0; x < w; ++x) f[size_t(x)] = grid.at(x, y);
        transform1d(f, d, v, z);
        for (int x = 0; x < w; ++x) grid.at(x, y) = std::sqrt(d[size_t(x)]);
    }
    return grid;
}

}  // namespace

Plane signedDistance(const Plane& coverage)
{
    Plane toInk = distanceTo(coverage, true);
    Plane toBlank = distanceTo(coverage, false);
    Plane result(coverage.width, coverage.height);
    for (size_t i = 0; i < result.values.size(); ++i) {
        float c = coverage.values[i];
        float d = c >= 0.5f ? -(toBlank.values[i] - 0.5f) : toInk.values[i] - 0.5f;
        // Where the edge crosses the pixel, its coverage places the edge
        // more finely than the distance between pixel centres can.
        if (c > 0.0f && c < 1.0f && std::fabs(d) <= 1.0f) d = 0.5f - c;
        result.values[i] = d;
    }
    return result;
}
