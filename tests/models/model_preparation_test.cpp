/*
 * Checks what is worked out from a model's geometry once it is read: face normals, links from
 * vertices to surfaces, smoothed corner normals and the model's size. Small objects are built from
 * positions and index lists, run through the preparation steps in order and compared with results
 * worked out by hand. Smoothing reads both the face normals and the links, so those come first;
 * the threshold test fills them in by hand to hit exact cosines.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "models/model.h"
#include "model_files.h"
#include "models/model_preparation.h"

namespace {

// An object from positions and corner lists (vertex indices), prepared as
// the reader prepares it.
models::ModelObject makeObject(const std::vector<base::Vec3>& positions, const std::vector<std::vector<int32_t>>& corners)
{
    // Face normals and vertex links must be in place before the corner normals: smoothing compares
    // the one and finds neighbours through the other.
    models::ModelObject object = linkedObject(positions, corners);
    models::computeCornerNormals(object);
    return object;
}

base::Vec3 unit(base::Vec3 v)
{
    // There is no guard for length 0. The sums passed in come from normals less than 90 degrees
    // apart, so they cannot cancel out.
    float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return v * (1.0f / length);
}

void expectNear(base::Vec3 actual, base::Vec3 expected, const std::string& where)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-6f) << where;
    EXPECT_NEAR(actual.y, expected.y, 1e-6f) << where;
    EXPECT_NEAR(actual.z, expected.z, 1e-6f) << where;
}

bool isFinite(base::Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST(ModelPreparation, SmoothingThresholdIsCosineOfFortyFiveDegreesInFloats)
{
    // Exact comparison is meant: the SmoothingThreshold cases step one float to either side of
    // this constant, so a difference in the last bit would move the limit.
    EXPECT_EQ(models::smoothingThreshold, std::cos(3.14159265f / 4.0f));
    EXPECT_EQ(models::smoothingThreshold, 0.70710677f);
}

TEST(ModelPreparation, CubeKeepsHardFaceNormals)
{
    // Corners counter-clockwise seen from outside.
    models::ModelObject cube = makeObject({{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                   {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
                                  {{4, 5, 6, 7}, {1, 0, 3, 2}, {5, 1, 2, 6}, {0, 4, 7, 3}, {7, 6, 2, 3}, {0, 1, 5, 4}});
    // Neighbouring faces are at right angles, dot product 0, below the 0.707 limit, so nothing is
    // averaged in. For the first face the edges (2, 0, 0) and (0, 2, 0) have the cross product (0,
    // 0, 4), which scales to (0, 0, 1).
    const base::Vec3 outwards[6] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(cube.surfaces[i].normal, outwards[i]) << "face " << i;
        for (const models::SurfaceRef& corner : cube.surfaces[i].refs)
            EXPECT_EQ(corner.normal, outwards[i]) << "face " << i << " vertex " << corner.vertexIndex;
    }
    // Every vertex of the cube meets three faces.
    for (const models::ModelVertex& v : cube.vertices) EXPECT_EQ(v.surfaceIndices.size(), 3u);
}

// Two triangles sharing the edge from (0,0,0) to (0,1,0): the first in the
// plane z = 0 facing +z, the second folded about that edge by the angle.
models::ModelObject foldedPair(float degrees, std::vector<int32_t> secondCorners = {0, 1, 3})
{
    // At angle 0 vertex 3 lies at (-1, 0, 0), in the first triangle's plane. With corners 0, 1, 3
    // the second normal is (0, 1, 0) x (-cos a, 0, sin a) = (sin a, 0, cos a), so the dot product
    // of the two normals is cos a.
    float a = degrees * 3.14159265f / 180.0f;
    return makeObject({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {-std::cos(a), 0, std::sin(a)}},
                      {{0, 2, 1}, secondCorners});
}

TEST(ModelPreparation, FoldOfThirtyDegreesIsSmoothedAtTheSharedEdge)
{
    models::ModelObject pair = foldedPair(30);
    const base::Vec3 n0 = pair.surfaces[0].normal, n1 = pair.surfaces[1].normal;
    expectNear(n0, {0, 0, 1}, "first face");
    expectNear(n1, {0.5f, 0, std::sqrt(3.0f) / 2}, "second face");
    // cos 30 is 0.866, above the limit, so both faces count at vertices 0 and 1. The sum (0.5, 0,
    // 1.866) scales to about (0.259, 0, 0.966), halfway at 15 degrees. Vertices 2 and 3 belong to
    // one face each and keep its normal.
    const base::Vec3 smooth = unit(n0 + n1);
    for (int s = 0; s < 2; ++s) {
        for (const models::SurfaceRef& corner : pair.surfaces[s].refs) {
            bool shared = corner.vertexIndex == 0 || corner.vertexIndex == 1;
            expectNear(corner.normal, shared ? smooth : pair.surfaces[s].normal,
                       "surface " + std::to_string(s) + " vertex " + std::to_string(corner.vertexIndex));
        }
    }
}

TEST(ModelPreparation, NeighbourSixtyDegreesAwayIsNotAdded)
{
    models::ModelObject pair = foldedPair(60);
    EXPECT_NEAR(pair.surfaces[0].normal.x * pair.surfaces[1].normal.x +
                    pair.surfaces[0].normal.z * pair.surfaces[1].normal.z,
                0.5f, 1e-6f);
    for (int s = 0; s < 2; ++s)
        for (const models::SurfaceRef& corner : pair.surfaces[s].refs) EXPECT_EQ(corner.normal, pair.surfaces[s].normal);
}

TEST(ModelPreparation, NeighbourListedTwiceIsAddedTwice)
{
    // The second surface is a quad that names the shared vertex 0 twice.
    models::ModelObject pair = foldedPair(30, {0, 1, 3, 0});
    EXPECT_EQ(pair.vertices[0].surfaceIndices, (std::vector<int32_t>{0, 1, 1}));
    EXPECT_EQ(pair.vertices[1].surfaceIndices, (std::vector<int32_t>{0, 1}));
    const base::Vec3 n0 = pair.surfaces[0].normal, n1 = pair.surfaces[1].normal;
    const models::SurfaceRef& atVertex0 = pair.surfaces[0].refs[0];
    const models::SurfaceRef& atVertex1 = pair.surfaces[0].refs[2];
    // The second normal counts double here: (0.5, 0, 0.866) twice plus (0, 0, 1) is (1, 0, 2.732),
    // about 20 degrees from +z, where a single entry gives 15.
    expectNear(atVertex0.normal, unit(n0 + n1 + n1), "vertex 0");
    expectNear(atVertex1.normal, unit(n0 + n1), "vertex 1");
    // The quad skips its own entries, and sees the triangle once.
    expectNear(pair.surfaces[1].refs[0].normal, unit(n1 + n0), "quad at vertex 0");
    expectNear(pair.surfaces[1].refs[3].normal, unit(n1 + n0), "quad's repeated corner");
}

TEST(ModelPreparation, QuadNormalComesFromItsFirstThreeCorners)
{
    // The fourth corner sits at z = 5, out of the plane of the other three; if it took part, the
    // normal would tilt away from +z.
    models::ModelObject quad = makeObject({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 5}}, {{0, 1, 2, 3}});
    EXPECT_EQ(quad.surfaces[0].normal, (base::Vec3{0, 0, 1}));
}

struct ThresholdCase {
    const char* name;
    float cosine;
    bool added;
};

class SmoothingThreshold : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(SmoothingThreshold, EqualityCounts)
{
    // Face normals set by hand so that their dot product is exactly the case's cosine.
    const ThresholdCase& c = GetParam();
    // makeObject is not used, since computing face normals would overwrite the chosen ones. The
    // own normal is (0, 0, 1), so the dot product is just the z of the other one, c.cosine,
    // without rounding.
    models::ModelObject object;
    object.vertices.push_back(models::ModelVertex{{0, 0, 0}, {0, 1}});
    const base::Vec3 own{0, 0, 1};
    const base::Vec3 other{std::sqrt(1.0f - c.cosine * c.cosine), 0, c.cosine};
    object.surfaces.push_back(models::ModelSurface{0, {models::SurfaceRef{0, 0, 0, {}}}, own});
    object.surfaces.push_back(models::ModelSurface{0, {models::SurfaceRef{0, 0, 0, {}}}, other});
    models::computeCornerNormals(object);
    const base::Vec3 expected = c.added ? unit(own + other) : own;
    expectNear(object.surfaces[0].refs[0].normal, expected, c.name);
}

// nextafter gives the float directly beside the threshold, so the cases pin the comparison as
// greater or equal: one step below is left out, the threshold itself is added.
INSTANTIATE_TEST_SUITE_P(
    ModelPreparation, SmoothingThreshold,
    ::testing::Values(ThresholdCase{"atThreshold", models::smoothingThreshold, true},
                      ThresholdCase{"justBelow", std::nextafter(models::smoothingThreshold, 0.0f), false},
                      ThresholdCase{"justAbove", std::nextafter(models::smoothingThreshold, 1.0f), true},
                      ThresholdCase{"square", 0.0f, false}, ThresholdCase{"same", 1.0f, true}),
    caseName);

TEST(ModelPreparation, VertexLinksListEveryCornerInAscendingOrder)
{
    models::ModelObject object = makeObject({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                                    {{0, 1, 2}, {2, 1, 3}, {3, 2, 0, 2}});
    EXPECT_EQ(object.vertices[0].surfaceIndices, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(object.vertices[1].surfaceIndices, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(object.vertices[2].surfaceIndices, (std::vector<int32_t>{0, 1, 2, 2}));
    EXPECT_EQ(object.vertices[3].surfaceIndices, (std::vector<int32_t>{1, 2}));
}

// Surfaces that have no face normal by the rule: they get (0, 0, 0), their
// corners keep a zero normal, and nothing outside a list is read.
struct DegenerateCase {
    const char* name;
    std::vector<std::vector<int32_t>> corners;
};

class DegenerateSurface : public ::testing::TestWithParam<DegenerateCase> {};

TEST_P(DegenerateSurface, GetsAZeroNormalAndNoNaN)
{
    const DegenerateCase& c = GetParam();
    // A good triangle in the same plane as any neighbour, sharing vertex 0.
    auto corners = c.corners;
    corners.push_back({0, 1, 2});
    // Vertex 3 at (2, 0, 0) lies on the line through vertices 0 and 1, for the collinear case.
    models::ModelObject object = makeObject({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}}, corners);
    const models::ModelSurface& bad = object.surfaces[0];
    EXPECT_EQ(bad.normal, (base::Vec3{}));
    for (const models::SurfaceRef& corner : bad.refs) EXPECT_EQ(corner.normal, (base::Vec3{})) << corner.vertexIndex;
    // The good neighbour is unaffected: a zero normal is never within the angle.
    for (const models::SurfaceRef& corner : object.surfaces[1].refs) EXPECT_EQ(corner.normal, (base::Vec3{0, 0, 1}));
}

// repeatedCorner has a fourth corner that would make a triangle, but its first three are 0, 1, 1,
// so one edge is zero. Indices 99 and -1 are outside the four vertices, 0 to 3.
INSTANTIATE_TEST_SUITE_P(ModelPreparation, DegenerateSurface,
                         ::testing::Values(DegenerateCase{"noCorners", {{}}}, DegenerateCase{"oneCorner", {{0}}},
                                           DegenerateCase{"twoCorners", {{0, 1}}},
                                           DegenerateCase{"collinear", {{0, 1, 3}}},
                                           DegenerateCase{"repeatedCorner", {{0, 1, 1, 2}}},
                                           DegenerateCase{"cornerNamesNoVertex", {{0, 1, 99}}},
                                           DegenerateCase{"negativeIndex", {{-1, 1, 2}}}),
                         caseName);

TEST(ModelPreparation, CornersNamingNoVertexAreLeftOutOfTheLinks)
{
    models::ModelObject object = makeObject({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 7, -3}});
    // The strays 7 and -3 come after the first three corners, so the face still has its normal;
    // one of them among the first three would leave it zero, as in DegenerateSurface.
    EXPECT_EQ(object.surfaces[0].normal, (base::Vec3{0, 0, 1}));
    for (const models::ModelVertex& v : object.vertices) EXPECT_EQ(v.surfaceIndices, (std::vector<int32_t>{0}));
    // The stray corners keep their face's normal: they have no neighbours.
    EXPECT_EQ(object.surfaces[0].refs[3].normal, (base::Vec3{0, 0, 1}));
    EXPECT_EQ(object.surfaces[0].refs[4].normal, (base::Vec3{0, 0, 1}));
}

TEST(ModelPreparation, FloatRangeEdgesStillGiveUnitNormals)
{
    // The float cross product overflows (huge) or underflows (tiny) here.
    for (float scale : {1e30f, 1e-30f, 3e38f}) {
        models::ModelObject object = makeObject({{0, 0, 0}, {scale, 0, 0}, {0, scale, 0}}, {{0, 1, 2}});
        EXPECT_EQ(object.surfaces[0].normal, (base::Vec3{0, 0, 1})) << scale;
        EXPECT_EQ(object.surfaces[0].refs[0].normal, (base::Vec3{0, 0, 1})) << scale;
    }
    // Here even an edge overflows: from -3e38 to 3e38 is 6e38, over the largest float of about
    // 3.4e38, so a plain float subtraction would already give infinity.
    models::ModelObject opposite = makeObject({{-3e38f, 0, 0}, {3e38f, 0, 0}, {0, 3e38f, 0}}, {{0, 1, 2}});
    EXPECT_TRUE(isFinite(opposite.surfaces[0].normal));
    EXPECT_EQ(opposite.surfaces[0].normal, (base::Vec3{0, 0, 1}));
}

TEST(ModelExtent, LocationShiftsBothEndsAndUnusedVerticesDoNotCount)
{
    auto model = loadModelText(oneObject("loc 10 0 0\nnumvert 4\n-1 0 0\n1 2 0\n0 0 -3\n500 500 500\n"
                                         "numsurf 1\nSURF 0x10\nrefs 3\n0 0 0\n1 0 0\n2 0 0\n"));
    // In x the used corners span 9 to 11, so 2; y spans 0 to 2 and z -3 to 0. A location added to
    // just one end would change the 2, and counting the fourth vertex would make it 501.
    EXPECT_EQ(model->extent, (base::Vec3{2, 2, 3}));
}

TEST(ModelExtent, SpansAllObjectsWithTheirLocations)
{
    models::Model model;
    model.objects.push_back(makeObject({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}));
    model.objects.push_back(makeObject({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}));
    model.objects[1].location = {-4, 0, 2};
    model.computeExtent();
    EXPECT_EQ(model.extent, (base::Vec3{5, 1, 2}));
}

TEST(ModelExtent, ModelWithoutCornersHasNoExtent)
{
    models::Model model;
    model.computeExtent();
    EXPECT_EQ(model.extent, (base::Vec3{}));
    model.objects.push_back(makeObject({{5, 5, 5}, {9, 9, 9}}, {{}}));
    // The vertices alone would span (4, 4, 4), but no corner names them.
    model.computeExtent();
    EXPECT_EQ(model.extent, (base::Vec3{}));
}

TEST(ModelExtent, CornersNamingNoVertexAreSkipped)
{
    models::Model model;
    model.objects.push_back(makeObject({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 99, 1, -1, 2}}));
    // Index 99 among the first three corners leaves this face without a normal, yet its valid
    // corners still count for the size.
    model.computeExtent();
    EXPECT_EQ(model.extent, (base::Vec3{1, 1, 0}));
}

TEST(ModelExtent, SizeBeyondTheFloatRangeStaysFinite)
{
    models::Model model;
    model.objects.push_back(makeObject({{3e38f, 0, 0}, {-3e38f, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}));
    model.objects[0].location = {3e38f, 0, 0};
    model.computeExtent();
    // With the location added, x runs from 0 to 6e38. That does not fit a float, so the size is
    // capped at FLT_MAX instead of becoming infinite.
    EXPECT_EQ(model.extent.x, FLT_MAX);
    EXPECT_EQ(model.extent.y, 1.0f);
}

}  // namespace
