#include "models/trace_paths.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "models/model.h"

namespace models {

namespace {

// The points of paths 5, 6 and 7. Those paths start near the right edge of
// the board texture and end on the left, so their points are moved one
// texture width (1024 doubled units) left and the sparks run on across the
// texture's wrap instead of jumping back over the board.
constexpr int32_t wrappedPoints[] = {55, 56, 59, 66, 67, 68, 135, 137, 139, 148, 149, 150, 151, 152};

struct Doubled {
    float x;
    float y;
};

// Index of the point in column j of path p, or -1 where the path ends: the
// row's terminator, or any index outside the point table.
int32_t pathPoint(const base::IntPairTable& points, const base::IntGrid& paths, int32_t p, int32_t j)
{
    if (!paths.inside(p, j)) return -1;
    const int32_t i = paths.at(p, j);
    return i >= 0 && i < points.count && points.pairs != nullptr ? i : -1;
}

Doubled doubledPoint(const base::IntPairTable& points, int32_t i)
{
    const bool wrapped = std::find(std::begin(wrappedPoints), std::end(wrappedPoints), i) != std::end(wrappedPoints);
    return {static_cast<float>(2 * points.first(i) - (wrapped ? 1024 : 0)), static_cast<float>(2 * points.second(i))};
}

float distance(Doubled a, Doubled b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

float pathLength(const base::IntPairTable& points, const base::IntGrid& paths, int32_t p)
{
    int32_t i = pathPoint(points, paths, p, 0);
    if (i < 0) return 0;
    Doubled previous = doubledPoint(points, i);
    float sum = 0;
    for (int32_t j = 1; (i = pathPoint(points, paths, p, j)) >= 0; ++j) {
        const Doubled next = doubledPoint(points, i);
        sum += distance(previous, next);
        previous = next;
    }
    return sum;
}

base::Vec3 pointAtDistance(const base::IntPairTable& points, const base::IntGrid& paths, int32_t p, float d)
{
    int32_t i = pathPoint(points, paths, p, 0);
    if (i < 0) return {0, 0, 0};
    // A distance before the start stays at the start rather than leaving the trace.
    d = std::max(d, 0.0f);
    Doubled previous = doubledPoint(points, i);
    base::Vec3 result{previous.y, 0, previous.x};
    for (int32_t j = 1; (i = pathPoint(points, paths, p, j)) >= 0; ++j) {
        const Doubled next = doubledPoint(points, i);
        const float length = distance(previous, next);
        if (length == 0) continue;
        if (d < length) {
            const float f = d / length;
            return {previous.y + (next.y - previous.y) * f, 0, previous.x + (next.x - previous.x) * f};
        }
        d -= length;
        previous = next;
        result = {next.y, 0, next.x};
    }
    return result;   // the path's last point once d covers the whole path
}

float BoardModel::pathLength(int32_t p) const { return models::pathLength(tracePoints, tracePaths, p); }

base::Vec3 BoardModel::pointAtDistance(int32_t p, float d) const { return models::pointAtDistance(tracePoints, tracePaths, p, d); }

}  // namespace models
