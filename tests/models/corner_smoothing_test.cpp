// The corner smoothing against the way it was first written (kept in
// reference_corner_normals.h): the same floats, bit for bit, on the shipped
// models and on models whose surfaces crowd onto shared vertices, where the
// first way took the square of the share count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "model_files.h"
#include "models/model.h"
#include "models/model_preparation.h"
#include "models/model_reader.h"
#include "reference_corner_normals.h"

namespace {

bool sameBits(base::Vec3 a, base::Vec3 b) { return std::memcmp(&a, &b, sizeof(base::Vec3)) == 0; }

// Runs both smoothings on copies of the object (face normals and links as
// the reader makes them) and counts the corners whose normals differ in any bit.
size_t differingCorners(const models::ModelObject& prepared, std::string* first = nullptr)
{
    models::ModelObject ours = prepared, reference = prepared;
    models::computeCornerNormals(ours);
    referenceCornerNormals(reference);
    size_t differing = 0;
    for (size_t i = 0; i < ours.surfaces.size(); ++i) {
        for (size_t r = 0; r < ours.surfaces[i].refs.size(); ++r) {
            base::Vec3 a = ours.surfaces[i].refs[r].normal, b = reference.surfaces[i].refs[r].normal;
            if (sameBits(a, b)) continue;
            if (differing++ == 0 && first != nullptr) {
                char text[320];
                std::snprintf(text, sizeof text, "surface %zu corner %zu: (%.9g %.9g %.9g) against (%.9g %.9g %.9g)", i, r,
                              double(a.x), double(a.y), double(a.z), double(b.x), double(b.y), double(b.z));
                *first = text;
            }
        }
    }
    return differing;
}

// A small deterministic generator, so every run tests the same shapes.
struct Lcg {
    uint32_t state;
    float next()   // in [-1, 1)
    {
        state = state * 1664525u + 1013904223u;
        return float(int32_t(state >> 8) - (1 << 23)) / float(1 << 23);
    }
};

struct FanCase {
    const char* name;
    int triangles;
    float rise;          // height of the centre over the rim: 0 flat, larger a steeper cone
    float jitter;        // random offset of the rim points
    int sharpEvery;      // every so many triangles is folded sharply away (0: none)
    int twiceEvery;      // every so many triangles names the centre twice (0: none)
    int degenerateEvery; // every so many triangles is collapsed to a line (0: none)
    bool stacked;        // all triangles over the same three vertices instead
    int kinds = 0;       // stacked: that many different triangles of a shallow cone, mixed at random
};

models::ModelObject fan(const FanCase& c)
{
    std::vector<base::Vec3> positions;
    std::vector<std::vector<int32_t>> corners;
    Lcg random{12345};
    if (c.stacked && c.kinds > 0) {
        // Surfaces of a few exact directions, each listed many times and
        // mixed, so the sums depend on where each one's own entries stand.
        positions.push_back({0, 0.3f, 0});
        for (int k = 0; k <= c.kinds; ++k) {
            double a = 0.7 * k / c.kinds + 0.1;
            positions.push_back({float(std::cos(a)), 0.05f * float(k % 3), float(-std::sin(a))});
        }
        for (int k = 0; k < c.triangles; ++k) {
            int32_t kind = int32_t((random.next() + 1.0f) * 0.5f * float(c.kinds)) % c.kinds;
            corners.push_back({0, 1 + kind, 2 + kind});
        }
        return linkedObject(positions, corners);
    }
    if (c.stacked) {
        positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int k = 0; k < c.triangles; ++k) {
            bool sharp = c.sharpEvery > 0 && k % c.sharpEvery == 0;
            corners.push_back(sharp ? std::vector<int32_t>{0, 2, 3} : std::vector<int32_t>{0, 1, 2});
        }
        return linkedObject(positions, corners);
    }
    positions.push_back({0, c.rise, 0});
    for (int k = 0; k < c.triangles; ++k) {
        double a = 2 * M_PI * k / c.triangles;
        float lift = c.sharpEvery > 0 && k % c.sharpEvery == 0 ? 3.0f : 0.0f;
        positions.push_back({float(std::cos(a)) + c.jitter * random.next(), lift + c.jitter * random.next(),
                             float(-std::sin(a)) + c.jitter * random.next()});
    }
    for (int k = 0; k < c.triangles; ++k) {
        int32_t b = 1 + k, d = 1 + (k + 1) % c.triangles;
        if (c.degenerateEvery > 0 && k % c.degenerateEvery == 0) d = b;
        if (c.twiceEvery > 0 && k % c.twiceEvery == 0)
            corners.push_back({0, b, d, 0});
        else
            corners.push_back({0, b, d});
    }
    return linkedObject(positions, corners);
}

class CrowdedVertices : public ::testing::TestWithParam<FanCase> {};

// The largest angle, in radians, between a corner's normal and the first
// way's, over the whole object.
double widestCornerAngle(const models::ModelObject& prepared)
{
    models::ModelObject ours = prepared, reference = prepared;
    models::computeCornerNormals(ours);
    referenceCornerNormals(reference);
    double widest = 0.0;
    for (size_t i = 0; i < ours.surfaces.size(); ++i) {
        for (size_t r = 0; r < ours.surfaces[i].refs.size(); ++r) {
            const base::Vec3 a = ours.surfaces[i].refs[r].normal, b = reference.surfaces[i].refs[r].normal;
            const double d = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
            widest = std::max(widest, std::acos(std::min(d, 1.0)));
        }
    }
    return widest;
}

}  // namespace

TEST(CornerSmoothing, ShippedModelsGiveTheFirstWaysNormals)
{
    for (const char* file : {"data1.dat", "data2.dat", "data3.dat", "data4.dat", "data5.dat"}) {
        TestModel model;
        models::readModelFile(model, (std::string(INVITE_BINARY_DIR "/data/") + file).c_str());
        ASSERT_FALSE(model.objects.empty()) << file;
        size_t corners = 0;
        for (const models::ModelObject& object : model.objects) {
            for (const models::ModelSurface& surface : object.surfaces) corners += surface.refs.size();
            std::string first;
            EXPECT_EQ(differingCorners(object, &first), 0u) << file << ": " << first;
        }
        EXPECT_GT(corners, 0u) << file;
    }
}

TEST_P(CrowdedVertices, GiveTheFirstWaysNormals)
{
    const FanCase& c = GetParam();
    models::ModelObject object = fan(c);
    std::string first;
    EXPECT_EQ(differingCorners(object, &first), 0u) << first;
    // The crowd is there: some vertex carries every surface.
    size_t longest = 0;
    for (const models::ModelVertex& vertex : object.vertices) longest = std::max(longest, vertex.surfaceIndices.size());
    EXPECT_GE(longest, size_t(c.triangles));
}

INSTANTIATE_TEST_SUITE_P(
    CornerSmoothing, CrowdedVertices,
    ::testing::Values(
        //      name                     n    rise  jitter sharp twice degenerate stacked
        FanCase{"stackedTriangles",    3000, 0.0f, 0.0f,  0,    0,    0,    true},
        FanCase{"stackedWithFolds",    3000, 0.0f, 0.0f,  7,    0,    0,    true},
        FanCase{"mixedDirections",     3000, 0.0f, 0.0f,  0,    0,    0,    true, 5},
        FanCase{"manyMixedDirections", 3000, 0.0f, 0.0f,  0,    0,    0,    true, 40},
        FanCase{"flatFan",             5000, 0.0f, 0.0f,  0,    0,    0,    false},
        FanCase{"shallowCone",         1500, 0.2f, 0.0f,  0,    0,    0,    false},
        FanCase{"steepCone",           1000, 4.0f, 0.0f,  0,    0,    0,    false},
        FanCase{"jitteredFan",         1500, 0.0f, 0.05f, 0,    0,    0,    false},
        FanCase{"fanWithSharpFolds",   2000, 0.0f, 0.0f,  5,    0,    0,    false},
        FanCase{"centreUsedTwice",     2000, 0.0f, 0.0f,  0,    3,    0,    false},
        FanCase{"collapsedTriangles",  2000, 0.0f, 0.0f,  0,    0,    4,    false},
        FanCase{"everythingAtOnce",    2000, 0.1f, 0.01f, 9,    5,    11,   false},
        FanCase{"smallFan",              12, 0.0f, 0.0f,  0,    0,    0,    false},
        FanCase{"justPastShortList",     17, 0.3f, 0.02f, 0,    2,    0,    false}),
    [](const ::testing::TestParamInfo<FanCase>& shown) { return std::string(shown.param.name); });

// The tip of a cone of thousands of surfaces: past what a vertex may cost
// summed term by term, its sums are those of the grid's cells. A shallow
// cone's surfaces all lie within the angle of each other: the sums differ
// from the first way's by its own rounding of 3000 float additions. A
// steep cone's lie on a ring, a quarter of it within the angle: a cell's
// worth of surfaces at the angle's edge is taken or left as the cell's mean
// goes (a degree or two).
TEST(CornerSmoothing, AConeTipPastTheBudgetStaysCloseToTheFirstWay)
{
    const struct {
        int surfaces;
        float rise;
        double radians;
    } cones[] = {{3000, 0.2f, 1e-3}, {4000, 4.0f, 0.05}};
    for (const auto& c : cones) {
        SCOPED_TRACE(c.rise);
        const FanCase cone{"cone", c.surfaces, c.rise, 0.0f, 0, 0, 0, false};
        EXPECT_LT(widestCornerAngle(fan(cone)), c.radians);
    }
}
