#include <gtest/gtest.h>

#include <cmath>

#include "models/trace_paths.h"
#include "models/trace_tables.h"

namespace {

float lengthOf(int32_t p) { return models::pathLength(models::tracePointTable(), models::tracePathGrid(), p); }
base::Vec3 pointOf(int32_t p, float d) { return models::pointAtDistance(models::tracePointTable(), models::tracePathGrid(), p, d); }

void expectNear(base::Vec3 actual, base::Vec3 expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Each path's length, and its end on the chip's pads in doubled units:
// X 382 for the right row, 264 for the left one (paths 5 to 7 across the wrap).
struct PathCase {
    int32_t path;
    float length;
    float endX;
    float endY;
};

const PathCase paths[] = {
    {0, 330.35846f, 382, 1438}, {1, 606.03571f, 382, 1488}, {2, 211.58318f, 382, 1538},
    {3, 953.94727f, 382, 1588}, {4, 232.00862f, 264, 1438}, {5, 490.62177f, 264, 1490},
    {6, 487.43433f, 264, 1540}, {7, 517.69342f, 264, 1590},
};

}  // namespace

TEST(TracePaths, LengthsAndEnds)
{
    for (const PathCase& c : paths) {
        SCOPED_TRACE("path " + std::to_string(c.path));
        EXPECT_FLOAT_EQ(lengthOf(c.path), c.length);
        EXPECT_EQ(pointOf(c.path, c.length), (base::Vec3{c.endY, 0, c.endX}));
        EXPECT_EQ(pointOf(c.path, 1e6f), (base::Vec3{c.endY, 0, c.endX}));
    }
}

TEST(TracePaths, PointsAlongPaths)
{
    struct Case {
        int32_t path;
        float distance;
        base::Vec3 expected;
        float tolerance;
    };
    const Case cases[] = {
        {4, 116, {2 * 603 + 116, 0, 2 * 131 + 1}, 0.01f},   // about the middle of the one link
        {4, 0, {2 * 603, 0, 2 * 131}, 0},
        {4, -5, {2 * 603, 0, 2 * 131}, 0},                  // before the start stays at the start
        {5, 0, {2 * 625, 0, 2 * 490 - 1024}, 0},            // point 59, shifted across the wrap
        {5, 1e6f, {2 * 745, 0, 2 * 644 - 1024}, 0},         // point 66
        {3, std::sqrt(44.0f * 44 + 54 * 54), {2 * 677, 0, 2 * 463}, 0},   // the first link's end, point 131
        {8, 10, {0, 0, 0}, 0},
        {-1, 10, {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("path " + std::to_string(c.path) + " at " + std::to_string(c.distance));
        expectNear(pointOf(c.path, c.distance), c.expected, c.tolerance);
    }
    EXPECT_EQ(lengthOf(8), 0);
    EXPECT_EQ(lengthOf(-1), 0);
}

TEST(TracePaths, WalkIsContinuousToTheEnd)
{
    // Half a unit of distance never moves the point more than half a unit.
    constexpr float step = 0.5f;
    for (const PathCase& c : paths) {
        SCOPED_TRACE("path " + std::to_string(c.path));
        base::Vec3 previous = pointOf(c.path, 0);
        for (float d = step; d < c.length + step; d += step) {
            const base::Vec3 p = pointOf(c.path, d);
            EXPECT_LE(std::hypot(p.x - previous.x, p.z - previous.z), step + 1e-3f) << d;
            previous = p;
        }
        EXPECT_EQ(previous, (base::Vec3{c.endY, 0, c.endX}));
    }
}

TEST(TracePaths, MalformedGridsStayInBounds)
{
    // Row 0: an index past the table ends the path after the link 4-7.
    // Row 1: an invalid first index.  Row 2: a repeated point and no terminator.
    int32_t cells[3 * 4] = {4, 7, 999, 12, -3, 4, 7, -1, 4, 4, 7, 4};
    base::IntGrid grid;
    grid.pixels = cells;
    grid.count = 12;
    grid.rows = 3;
    grid.columns = 4;
    const base::IntPairTable points = models::tracePointTable();
    const float link = 232.00862f;

    EXPECT_FLOAT_EQ(models::pathLength(points, grid, 0), link);
    EXPECT_EQ(models::pointAtDistance(points, grid, 0, 1e6f), (base::Vec3{2 * 719, 0, 2 * 132}));
    EXPECT_EQ(models::pathLength(points, grid, 1), 0);
    EXPECT_EQ(models::pointAtDistance(points, grid, 1, 5), (base::Vec3{0, 0, 0}));
    EXPECT_FLOAT_EQ(models::pathLength(points, grid, 2), 2 * link);
    expectNear(models::pointAtDistance(points, grid, 2, 116), pointOf(4, 116), 0);   // the zero link is passed over
    EXPECT_EQ(models::pathLength(points, grid, 3), 0);

    const base::IntPairTable empty;
    EXPECT_EQ(models::pathLength(empty, grid, 0), 0);
    EXPECT_EQ(models::pointAtDistance(empty, grid, 0, 5), (base::Vec3{0, 0, 0}));
}
