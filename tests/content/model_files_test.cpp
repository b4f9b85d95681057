#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "models/model.h"

// The generated model files as the scene reads them: where each model's
// origin sits, which objects carry the built-in pictures and the chrome, and
// that every solid is closed with its faces turned outwards (the reader
// takes normals from the first three corners, and the chrome's sphere map
// follows them).
namespace {

struct Span {
    base::Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
};

// The box of all corners, or of the corners of surfaces with one material.
Span span(const models::Model& m, int material = -1)
{
    Span s;
    for (const models::ModelObject& o : m.objects)
        for (const models::ModelSurface& f : o.surfaces) {
            if (material >= 0 && f.materialIndex != material) continue;
            for (const models::SurfaceRef& r : f.refs) {
                const base::Vec3 p = o.vertices[static_cast<size_t>(r.vertexIndex)].position + o.location;
                s.lo = {std::min(s.lo.x, p.x), std::min(s.lo.y, p.y), std::min(s.lo.z, p.z)};
                s.hi = {std::max(s.hi.x, p.x), std::max(s.hi.y, p.y), std::max(s.hi.z, p.z)};
            }
        }
    return s;
}

bool usesMaterial(const models::Model& m, int material)
{
    for (const models::ModelObject& o : m.objects)
        for (const models::ModelSurface& f : o.surfaces)
            if (f.materialIndex == material) return true;
    return false;
}

int objectsNamed(const models::Model& m, const std::string& texture)
{
    return static_cast<int>(std::count_if(m.objects.begin(), m.objects.end(),
                                          [&](const models::ModelObject& o) { return o.textureFile == texture; }));
}

// Closed and turned outwards: every edge a -> b of a polygon is matched by an
// edge b -> a of another one, and the enclosed volume is positive.
void expectClosedAndOutward(const models::Model& m, const char* name)
{
    for (const models::ModelObject& o : m.objects) {
        std::map<std::pair<int, int>, int> edges;
        double volume = 0;
        for (const models::ModelSurface& f : o.surfaces) {
            const size_t n = f.refs.size();
            ASSERT_GE(n, 3u);
            EXPECT_NEAR(std::sqrt(f.normal.x * f.normal.x + f.normal.y * f.normal.y + f.normal.z * f.normal.z), 1.0,
                        1e-4)
                << name << ": a surface whose first three corners are in line";
            for (size_t i = 0; i < n; ++i) {
                const int a = f.refs[i].vertexIndex, b = f.refs[(i + 1) % n].vertexIndex;
                ++edges[{a, b}];
                --edges[{b, a}];
            }
            const base::Vec3 p0 = o.vertices[static_cast<size_t>(f.refs[0].vertexIndex)].position;
            for (size_t i = 1; i + 1 < n; ++i) {
                const base::Vec3 p1 = o.vertices[static_cast<size_t>(f.refs[i].vertexIndex)].position;
                const base::Vec3 p2 = o.vertices[static_cast<size_t>(f.refs[i + 1].vertexIndex)].position;
                volume += (double(p0.x) * (double(p1.y) * p2.z - double(p1.z) * p2.y) -
                           double(p0.y) * (double(p1.x) * p2.z - double(p1.z) * p2.x) +
                           double(p0.z) * (double(p1.x) * p2.y - double(p1.y) * p2.x)) /
                          6.0;
            }
        }
        const bool balanced = std::all_of(edges.begin(), edges.end(), [](const auto& e) { return e.second == 0; });
        EXPECT_TRUE(balanced) << name << ": object " << o.textureFile << " has an open or flipped face";
        EXPECT_GT(volume, 0.0) << name << ": faces turned inwards";
    }
}

class ModelFiles : public ::testing::Test {
protected:
    static void load(models::Model& m, const char* file)
    {
        m.load((std::string(INVITE_BINARY_DIR "/data/") + file).c_str(), "");
        ASSERT_FALSE(m.objects.empty()) << file;
    }
    void SetUp() override
    {
        load(arm_, "data1.dat");
        load(board_, "data2.dat");
        load(button_, "data3.dat");
        load(spark_, "data4.dat");
        load(chip_, "data5.dat");
    }
    models::Model arm_, board_, button_, spark_, chip_;
};

}  // namespace

TEST_F(ModelFiles, SolidsAreClosedAndFaceOutwards)
{
    expectClosedAndOutward(arm_, "data1");
    expectClosedAndOutward(board_, "data2");
    expectClosedAndOutward(button_, "data3");
    expectClosedAndOutward(chip_, "data5");
}

TEST_F(ModelFiles, ArmGripsAtItsOriginAndWearsTheVignette)
{
    EXPECT_FLOAT_EQ(span(arm_).lo.y, 0.0f);   // the claw tips
    EXPECT_GE(objectsNamed(arm_, "arm.tga"), 1);
    // The claw tips stand clear of the chip's body, which they hold between
    // them, and on the flat of the button's cap, which they carry.
    float tipsInner = 1e9f, tipsOuter = 0;
    for (const models::ModelObject& o : arm_.objects)
        for (const models::ModelVertex& v : o.vertices)
            if (v.position.y + o.location.y == 0.0f) {
                tipsInner = std::min(tipsInner, std::fabs(v.position.x + o.location.x));
                tipsOuter = std::max(tipsOuter, std::hypot(v.position.x + o.location.x, v.position.z + o.location.z));
            }
    EXPECT_GT(tipsInner, span(chip_, 0).hi.x);
    const Span cap = span(button_, 1);
    float flatRadius = 0;
    for (const models::ModelObject& o : button_.objects)
        for (const models::ModelSurface& f : o.surfaces)
            for (const models::SurfaceRef& r : f.refs) {
                const base::Vec3 p = o.vertices[static_cast<size_t>(r.vertexIndex)].position;
                if (f.materialIndex == 1 && p.y == cap.hi.y) flatRadius = std::max(flatRadius, std::hypot(p.x, p.z));
            }
    EXPECT_LE(tipsOuter, flatRadius);
}

TEST_F(ModelFiles, BoardIsAThinSlabWithItsTopAtZero)
{
    const Span s = span(board_);
    EXPECT_FLOAT_EQ(s.hi.y, 0.0f);
    EXPECT_NEAR(s.lo.y, -1.0f, 1e-6f);
    EXPECT_NEAR(s.lo.x, -s.hi.x, 1e-4f);   // centred on the origin
    EXPECT_NEAR(s.lo.z, -s.hi.z, 1e-4f);
}

TEST_F(ModelFiles, ButtonIsCentredInHeightWithAChromeCap)
{
    const Span s = span(button_);
    EXPECT_FLOAT_EQ(button_.extent.y, 2.4f);
    EXPECT_FLOAT_EQ(s.lo.y, -s.hi.y);
    EXPECT_TRUE(usesMaterial(button_, 1));
    // The cap is the top of the button: the arm lands on it.
    EXPECT_FLOAT_EQ(span(button_, 1).hi.y, s.hi.y);
}

TEST_F(ModelFiles, ChipStandsOnItsOriginWithChromeLegsAQuarterButtonLong)
{
    EXPECT_FLOAT_EQ(span(chip_, 0).lo.y, 0.0f);   // body bottom
    ASSERT_TRUE(usesMaterial(chip_, 3));
    // Pressed a quarter of its height into the board, the button's top is
    // h / 4 below where the chip is set down: the legs reach it.
    EXPECT_NEAR(span(chip_, 3).lo.y, -0.25f * button_.extent.y, 1e-5f);
}

TEST_F(ModelFiles, SparkIsThreeCrossedGlowQuads)
{
    ASSERT_EQ(spark_.objects.size(), 1u);
    EXPECT_EQ(spark_.objects[0].textureFile, "starburst2.png.tga");
    const auto& quads = spark_.objects[0].surfaces;
    ASSERT_EQ(quads.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(quads[i].refs.size(), 4u);
        const base::Vec3 a = quads[i].normal, b = quads[(i + 1) % 3].normal;
        EXPECT_NEAR(a.x * b.x + a.y * b.y + a.z * b.z, 0.0f, 1e-6f);
    }
    const Span s = span(spark_);
    EXPECT_FLOAT_EQ(s.lo.x, -s.hi.x);
    EXPECT_FLOAT_EQ(s.lo.y, -s.hi.y);
}
