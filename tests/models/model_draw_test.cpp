/*
 * Loads small models written out as text, draws them with fixed-function GL, and checks what came
 * out in three ways: pixels read back, GL state queried after the draw, and primitives caught in
 * feedback mode. The text helpers build a model from objects and a material list, and each test
 * hands the result to the loader and then to draw or drawNormals. ModelDraw prepares a known
 * viewport, projection and background for each test; ModelFeedback builds on it with a larger view
 * volume and turns feedback values back into coordinates. Draws leave GL state behind, so within a
 * test the order of set-up, draw and query matters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model_files.h"
#include "models/model.h"
#include "base/gl.h"
#include "base/image.h"
#include "tests/support/gl_test_context.h"

namespace {

// The viewport's size in pixels. The feedback capture has the halves, 256 and 128, written into
// its arithmetic, and the tests' pixel positions are worked out from these too, so a new size has
// to be carried to all of them.
constexpr int width = 512;
constexpr int height = 256;

// Pixels are read as RGBA bytes into one integer, so on a little-endian machine red is the lowest
// byte and alpha the highest. The background 0xff402010 is thus red 0x10, green 0x20, blue 0x40.
constexpr uint32_t red = 0xff0000ffu;
constexpr uint32_t green = 0xff00ff00u;
constexpr uint32_t blue = 0xffff0000u;
constexpr uint32_t white = 0xffffffffu;
constexpr uint32_t magenta = 0xffff00ffu;
constexpr uint32_t background = 0xff402010u;

// A quad of side 1 centred on the object's origin, texture coordinates 0..1,
// corners counter-clockwise, using material materialIndex.
std::string quadObject(float x, float y, int materialIndex, const char* texture = "quad.tga")
{
    // Each line after refs is a vertex index followed by s and t: "2 1 1" gives the corner at
    // (0.5, 0.5) the texture coordinates (1, 1). The location is kept apart from the vertices, so
    // the tests can tell whether a draw applies it.
    return "OBJECT poly\ntexture \"" + std::string(texture) + "\"\nloc " + std::to_string(x) + " " +
           std::to_string(y) + " 0\nnumvert 4\n-0.5 -0.5 0\n0.5 -0.5 0\n0.5 0.5 0\n-0.5 0.5 0\n"
           "numsurf 1\nSURF 0x10\nmat " + std::to_string(materialIndex) + "\nrefs 4\n0 0 0\n1 1 0\n2 1 1\n3 0 1\n"
           "kids 0\n";
}

std::string world(const std::vector<std::string>& objects, const std::string& materials = "")
{
    // The kids count is taken from the list, so it agrees with the objects appended below it.
    std::string text = "AC3Db\n" + materials + "OBJECT world\nkids " + std::to_string(objects.size()) + "\n";
    for (const std::string& o : objects) text += o;
    return text;
}

// Four materials; material 3 is bright and the chrome one of the tests.
const char* const fourMaterials =
    "MATERIAL \"m0\" rgb 1 1 1 amb 0 0 0 emis 0.25 0.5 1 spec 0 0 0 shi 10 trans 0\n"
    "MATERIAL \"m1\" rgb 1 1 1 amb 0 0 0 emis 1 0 0 spec 0 0 0 shi 20 trans 0\n"
    "MATERIAL \"m2\" rgb 1 1 1 amb 0 0 0 emis 0 1 0 spec 0 0 0 shi 200 trans 0\n"
    "MATERIAL \"m3\" rgb 1 1 1 amb 0 0 0 emis 1 1 1 spec 0 0 0 shi 0 trans 0\n";

// With this projection and no model transform, x lands on pixel (x + 1) * 256 and y on (y + 1) *
// 128, counted from the lower left. The tests derive their sample points from that: a quad centred
// at x = -0.5 has its middle at pixel 128.
class ModelDraw : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, 1, -1, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Dividing the byte values by 255 makes an 8-bit framebuffer hold exactly the background
        // constant, which the tests compare without tolerance.
        glClearColor(0x10 / 255.0f, 0x20 / 255.0f, 0x40 / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColor4f(1, 1, 1, 1);
        // glGetError hands back one recorded error per call, so it is called until none is left;
        // otherwise a test could be blamed for an error raised during set-up.
        while (glGetError() != GL_NO_ERROR) {
        }
    }

    static uint32_t pixel(int x, int y)
    {
        uint32_t value = 0;
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &value);
        return value;
    }

    static std::vector<uint32_t> frame()
    {
        // Rows come bottom first, as glReadPixels delivers them. Four bytes per pixel keep each
        // row aligned to GL's default packing, so the rows follow each other without gaps.
        std::vector<uint32_t> pixels(width * height);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // A texture holding one colour: an 8 x 8 image of it.
    static uint32_t solidTexture(uint32_t colour)
    {
        // With a single colour, every mipmap level and every texture coordinate give the same
        // result, so a test can tell that the texture was applied without knowing which
        // coordinates were generated.
        base::RgbaImage image = base::makeOwnedImage(8, 8);
        for (int i = 0; i < image.count; ++i) image.pixels[i] = colour;
        uint32_t name = textures::makeMipmappedTexture(image);
        base::releaseImage(image);
        return name;
    }
};

// Colours close enough: texture filtering may shift a channel by a step.
::testing::AssertionResult near(uint32_t actual, uint32_t expected)
{
    // Compares the four bytes one by one, alpha included, and accepts a difference of up to 2:
    // 0xfd passes for 0xff, 0xfc does not. Comparing whole integers would let a small step in a
    // high byte look huge.
    for (int shift = 0; shift < 32; shift += 8) {
        int a = int((actual >> shift) & 0xff), e = int((expected >> shift) & 0xff);
        if (a - e > 2 || e - a > 2)
            return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not 0x" << expected;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(ModelDraw, TexturedQuadLandsWhereItsLocationPutsIt)
{
    auto model = loadModelText(world({quadObject(0.25f, 0.25f, 0)}, fourMaterials));
    // Bottom half (texture rows 0-3, t < 0.5) red and green, top half blue and white.
    base::RgbaImage image = base::makeOwnedImage(8, 8);
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            image.set(row, column, row < 4 ? (column < 4 ? red : green) : (column < 4 ? blue : white));
    // The name has to match the one in the object's texture line, as that is how the image finds
    // its object.
    model->replaceTexture("quad.tga", image);
    base::releaseImage(image);
    ASSERT_NE(model->objects[0].texture, 0u);

    glEnable(GL_TEXTURE_2D);
    model->draw(false, -1, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The quad spans x -0.25..0.75 and y -0.25..0.75: pixels 192..448 by 96..224.
    EXPECT_TRUE(near(pixel(256, 128), red));
    // Pixel (384, 128) is the point (0.5, 0), which is 0.75 across the quad and 0.25 up it: column
    // 6, row 2 of the image, in the green block. The four samples each sit in the middle of a
    // block, away from the filtered borders.
    EXPECT_TRUE(near(pixel(384, 128), green));
    EXPECT_TRUE(near(pixel(256, 192), blue));
    EXPECT_TRUE(near(pixel(384, 192), white));
    // Points on all four sides of the quad, two of them just 4 pixels beyond its left and lower
    // edges, so that even a small shift or a wrong scale shows.
    for (auto [x, y] : {std::pair{150, 128}, {256, 80}, {460, 192}, {384, 240}, {188, 116}, {212, 92}})
        EXPECT_EQ(pixel(x, y), background) << x << "," << y;
    // Just inside the lower left corner (away from the wrapped texture edge).
    EXPECT_TRUE(near(pixel(212, 116), red));
}

TEST_F(ModelDraw, SurfacesUseTheirMaterialAndAMissingOneDrawsBlack)
{
    // Lit, with no light and no ambient: what shows is the emission.
    auto model = loadModelText(world({quadObject(-0.5f, 0, 0, ""), quadObject(0.5f, 0, 7, "")}, fourMaterials));
    glEnable(GL_LIGHTING);
    const GLfloat noAmbient[4] = {0, 0, 0, 1};
    // GL's default scene ambient is not zero, so it is cleared to leave emission as the sole
    // source of colour.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, noAmbient);
    model->draw(false, -1, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // 0.25, 0.5 and 1 become about 0x40, 0x80 and 0xff, with red in the lowest byte.
    EXPECT_TRUE(near(pixel(128, 128), 0xffff8040u));   // emission (0.25, 0.5, 1)
    EXPECT_EQ(pixel(384, 128), 0xff000000u);           // material 7 does not exist
    // The zeroed material, with alpha 1, was set last.
    GLfloat diffuse[4] = {};
    // The second object is drawn last, so its material is still current. A diffuse red of 0 tells
    // it from m0, whose red is 1.
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    EXPECT_EQ(diffuse[3], 1.0f);
    EXPECT_EQ(diffuse[0], 0.0f);
}

TEST_F(ModelDraw, ShininessOutsideTheGlRangeIsClampedWithoutAnError)
{
    // Material 2 has shininess 200, while GL accepts 0 to 128. Passing 200 on would raise
    // GL_INVALID_VALUE and leave the previous shininess in place.
    auto model = loadModelText(world({quadObject(0, 0, 2, "")}, fourMaterials));
    model->draw(false, -1, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    GLint shininess = 0;
    glGetMaterialiv(GL_BACK, GL_SHININESS, &shininess);
    EXPECT_EQ(shininess, 128);
    GLfloat emission[4] = {};
    // The green emission shows that the rest of material 2 arrived as well, and on the back face.
    glGetMaterialfv(GL_BACK, GL_EMISSION, emission);
    EXPECT_EQ(emission[1], 1.0f);
}

// One row of the sphere-mapping table. The first two settings go straight to draw, callerTexturing
// is the state of GL_TEXTURE_2D before the draw, and sphereMapped is the expected outcome, from
// which the test derives all its checks.
struct SphereCase {
    const char* name;
    bool sphereMapAll;
    int32_t sphereMapMaterial;
    int surfaceMaterial;
    bool callerTexturing;
    bool sphereMapped;
};

class SphereMapping : public ModelDraw, public ::testing::WithParamInterface<SphereCase> {};

TEST_P(SphereMapping, LeavesTexturingAndGenerationOffAfterASphereMappedSurface)
{
    const SphereCase& c = GetParam();
    auto model = loadModelText(world({quadObject(0, 0, c.surfaceMaterial, "")}, fourMaterials));
    const uint32_t chrome = solidTexture(magenta);
    if (c.callerTexturing) glEnable(GL_TEXTURE_2D);
    else glDisable(GL_TEXTURE_2D);
    model->draw(c.sphereMapAll, c.sphereMapMaterial, chrome);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The override is bound whether or not the surface is sphere-mapped.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), chrome);
    // A sphere-mapped surface leaves texturing off even if the caller had it on; without one, the
    // caller's setting survives the draw.
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GLboolean(c.sphereMapped ? GL_FALSE : c.callerTexturing));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T));
    GLint modeS = 0, modeT = 0;
    glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &modeS);
    glGetTexGeniv(GL_T, GL_TEXTURE_GEN_MODE, &modeT);
    // GL_EYE_LINEAR is GL's initial mode, so finding it shows that the draw left the generation
    // mode alone. After sphere mapping the mode stays set although generation is disabled again.
    const GLint expectedMode = c.sphereMapped ? GL_SPHERE_MAP : GL_EYE_LINEAR;
    EXPECT_EQ(modeS, expectedMode);
    EXPECT_EQ(modeT, expectedMode);
    // Lighting is off: a textured surface shows the texture, an untextured one white.
    const bool textured = c.sphereMapped || c.callerTexturing;
    EXPECT_TRUE(near(pixel(256, 128), textured ? magenta : white));
}

// The "all" row names no material and uses a surface of material 1, so the flag alone has to bring
// about the sphere mapping.
INSTANTIATE_TEST_SUITE_P(
    ModelDraw, SphereMapping,
    ::testing::Values(SphereCase{"materialMatches", false, 3, 3, false, true},
                      SphereCase{"materialMatchesWhileCallerTextures", false, 3, 3, true, true},
                      SphereCase{"otherMaterial", false, 3, 1, true, false},
                      SphereCase{"otherMaterialUntextured", false, 3, 1, false, false},
                      SphereCase{"all", true, -1, 1, true, true},
                      SphereCase{"noneAsked", false, -1, 0, false, false},
                      // A negative material number selects nothing, even a surface that names it.
                      SphereCase{"negativeMatchesNothing", false, -1, -1, false, false}),
    caseName);

TEST_F(ModelDraw, SurfacesAfterASphereMappedOneAreUntextured)
{
    const uint32_t chrome = solidTexture(magenta);
    // Left quad of material 3 (sphere-mapped), right one of material 0; then
    // the same two the other way round.
    for (bool chromeFirst : {true, false}) {
        glClear(GL_COLOR_BUFFER_BIT);
        std::vector<std::string> objects = {quadObject(-0.5f, 0, chromeFirst ? 3 : 0, ""),
                                            quadObject(0.5f, 0, chromeFirst ? 0 : 3, "")};
        auto model = loadModelText(world(objects, fourMaterials));
        // Enabled anew in each round, because the sphere-mapped surface of the round before has
        // turned it off.
        glEnable(GL_TEXTURE_2D);
        model->draw(false, 3, chrome);
        // The left quad is magenta in both rounds: either it is sphere-mapped, or it comes first
        // and is textured with the override through the caller's own texturing.
        EXPECT_TRUE(near(pixel(128, 128), magenta)) << chromeFirst;
        EXPECT_TRUE(near(pixel(384, 128), chromeFirst ? white : magenta)) << chromeFirst;
    }
}

TEST_F(ModelDraw, WithoutOverrideEachObjectBindsItsOwnTextureOrZero)
{
    auto model = loadModelText(world({quadObject(0, 0, 0, "")}, fourMaterials));
    const uint32_t other = solidTexture(magenta);
    // Binding another texture first makes the 0 read below the work of the draw rather than the
    // state GL starts with.
    glBindTexture(GL_TEXTURE_2D, other);
    model->draw(false, -1, 0);
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
}

// The GL state a draw may touch, as numbers.
std::vector<double> touchableState()
{
    std::vector<double> state;
    GLint value = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    state.push_back(value);
    for (GLenum cap : {GL_TEXTURE_2D, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_LIGHTING}) state.push_back(glIsEnabled(cap));
    for (GLenum coord : {GL_S, GL_T}) {
        glGetTexGeniv(coord, GL_TEXTURE_GEN_MODE, &value);
        state.push_back(value);
    }
    GLfloat values[4] = {};
    for (GLenum current : {GL_CURRENT_NORMAL, GL_CURRENT_TEXTURE_COORDS, GL_CURRENT_COLOR}) {
        // A normal fills three of the four values. It is queried first, so the fourth still holds
        // its initial 0 and the result stays repeatable.
        glGetFloatv(current, values);
        state.insert(state.end(), values, values + 4);
    }
    for (GLenum face : {GL_FRONT, GL_BACK}) {
        for (GLenum property : {GL_DIFFUSE, GL_AMBIENT, GL_EMISSION, GL_SPECULAR, GL_SHININESS}) {
            // Shininess fills one value, so the other three are reset to a fixed filler instead of
            // carrying over the previous property's numbers.
            values[0] = values[1] = values[2] = values[3] = -1;
            glGetMaterialfv(face, property, values);
            state.insert(state.end(), values, values + 4);
        }
    }
    return state;
}

TEST_F(ModelDraw, ModelWithoutObjectsMakesNoGlCall)
{
    // Distinct state that any material, texture, generation or vertex call would change.
    const uint32_t texture = solidTexture(magenta);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_TEXTURE_2D);
    // Object-linear is neither GL's initial mode nor the sphere map, so a change in either
    // direction would be seen.
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glNormal3f(0.1f, 0.2f, 0.3f);
    glTexCoord2f(0.7f, 0.9f);
    const GLfloat odd[4] = {0.3f, 0.2f, 0.1f, 0.5f};
    for (GLenum property : {GL_DIFFUSE, GL_AMBIENT, GL_EMISSION, GL_SPECULAR}) glMaterialfv(GL_FRONT_AND_BACK, property, odd);
    // None of the four materials has shininess 5, so setting any of them changes the state.
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 5);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const std::vector<double> before = touchableState();
    const std::vector<uint32_t> cleared = frame();

    struct Case {
        const char* name;
        std::string text;
        bool changes;
    };
    // The state and frame to compare with are taken once, before the loop. The case that changes
    // them must therefore stay last, or the cases after it would fail.
    const Case cases[] = {
        {"noObjects", "", false},
        {"materialsOnly", fourMaterials, false},
        {"emptyWorld", world({}, fourMaterials), false},
        {"objectWithoutSurfaces", world({"OBJECT poly\nnumvert 1\n0 0 0\nkids 0\n"}), false},
        // The check sees a draw that does something.
        {"oneSurface", world({quadObject(0, 0, 0, "")}, fourMaterials), true},
    };
    for (const Case& c : cases) {
        auto model = loadModelText(c.text);
        GLfloat buffer[256];
        // The buffer has to be given before feedback mode is entered, or GL refuses the switch.
        // The quad's two triangles take 11 values each, a token, a count and three positions, well
        // within 256.
        glFeedbackBuffer(256, GL_3D, buffer);
        glRenderMode(GL_FEEDBACK);
        model->draw(true, 3, texture);
        model->drawNormals();
        // Leaving feedback mode returns how many values were written, so 0 means that no primitive
        // was sent.
        const GLint sent = glRenderMode(GL_RENDER);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.name;
        EXPECT_EQ(sent > 0, c.changes) << c.name;
        EXPECT_EQ(touchableState() != before, c.changes) << c.name;
        // Feedback mode rasterises nothing, so a second draw in render mode is needed before the
        // frame can be compared.
        model->draw(false, -1, 0);
        EXPECT_EQ(frame() != cleared, c.changes) << c.name;
    }
}

// What the model sends, caught in feedback mode: each primitive as its
// vertices in object space (the projection is the identity box scaled by 4)
// with their texture coordinates.
struct SentVertex {
    base::Vec3 position;
    float s;
    float t;
};

// Feedback reports primitives after clipping, so the box is widened to 4 each way; the tests'
// shapes reach 3 and would otherwise come back cut.
class ModelFeedback : public ModelDraw {
protected:
    void SetUp() override
    {
        ModelDraw::SetUp();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-4, 4, -4, 4, -4, 4);
        glMatrixMode(GL_MODELVIEW);
    }

    static std::vector<std::vector<SentVertex>> capture(const std::function<void()>& draw)
    {
        std::vector<GLfloat> buffer(1 << 14);
        glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
        glRenderMode(GL_FEEDBACK);
        draw();
        // The count is negative if the buffer overflowed; the loop then does not run and the empty
        // result fails the callers' size checks.
        const GLint count = glRenderMode(GL_RENDER);
        std::vector<std::vector<SentVertex>> primitives;
        // Window position x, y, z, then four colour values, then four texture coordinates: s and t
        // are therefore at offsets 7 and 8.
        const int perVertex = 3 + 4 + 4;
        // The stream has no fixed stride, so the index is advanced by whatever each token turns
        // out to carry.
        for (GLint i = 0; i < count;) {
            const GLint token = GLint(buffer[i++]);
            GLint vertices = 0;
            if (token == GL_POLYGON_TOKEN) vertices = GLint(buffer[i++]);
            else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) vertices = 2;
            else if (token == GL_POINT_TOKEN) vertices = 1;
            else if (token == GL_PASS_THROUGH_TOKEN) { ++i; continue; }
            std::vector<SentVertex> primitive;
            for (GLint v = 0; v < vertices; ++v, i += perVertex) {
                const GLfloat* f = &buffer[i];
                // Undoes the viewport and projection. Window x 224 gives 224 / 256 - 1 = -0.125,
                // times 4 is -0.5. Depth runs 0 to 1 and glOrtho flips z, hence the minus sign:
                // depth 0.4875 gives back z = 0.1.
                primitive.push_back({{(f[0] / 256 - 1) * 4, (f[1] / 128 - 1) * 4, -(f[2] * 2 - 1) * 4}, f[7], f[8]});
            }
            primitives.push_back(primitive);
        }
        return primitives;
    }
};

// Positions have been through the window transform and back, so they get a wider tolerance than
// the texture coordinates, which are read as reported.
void expectVertex(const SentVertex& v, base::Vec3 p, float s, float t)
{
    EXPECT_NEAR(v.position.x, p.x, 1e-4f);
    EXPECT_NEAR(v.position.y, p.y, 1e-4f);
    EXPECT_NEAR(v.position.z, p.z, 1e-4f);
    EXPECT_NEAR(v.s, s, 1e-6f);
    EXPECT_NEAR(v.t, t, 1e-6f);
}

TEST_F(ModelFeedback, QuadIsOneFanInCornerOrderMovedByTheLocation)
{
    auto model = loadModelText(world({quadObject(0, 2, 0, "")}, fourMaterials));
    auto sent = capture([&] { model->draw(false, -1, 0); });
    // A fan of four corners: triangles (0, 1, 2) and (0, 2, 3).
    ASSERT_EQ(sent.size(), 2u);
    // Asserted rather than expected, since the checks below index into these vertices.
    ASSERT_EQ(sent[0].size(), 3u);
    ASSERT_EQ(sent[1].size(), 3u);
    expectVertex(sent[0][0], {-0.5f, 1.5f, 0}, 0, 0);
    expectVertex(sent[0][1], {0.5f, 1.5f, 0}, 1, 0);
    expectVertex(sent[0][2], {0.5f, 2.5f, 0}, 1, 1);
    expectVertex(sent[1][0], {-0.5f, 1.5f, 0}, 0, 0);
    expectVertex(sent[1][1], {0.5f, 2.5f, 0}, 1, 1);
    expectVertex(sent[1][2], {-0.5f, 2.5f, 0}, 0, 1);
}

TEST_F(ModelFeedback, CornersNamingNoVertexAreLeftOutOfTheFan)
{
    // Of three vertices, indices 9 and -1 name none. Their texture coordinates of 0.5 occur
    // nowhere else, so a corner wrongly kept, or coordinates shifted onto a neighbour, would show
    // in the checks.
    auto model = loadModelText(world({"OBJECT poly\nnumvert 3\n0 0 0\n1 0 0\n0 1 0\nnumsurf 1\nSURF 0x10\n"
                                      "refs 5\n0 0 0\n9 0.5 0.5\n1 1 0\n-1 0.5 0.5\n2 0 1\nkids 0\n"}));
    auto sent = capture([&] { model->draw(false, -1, 0); });
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 3u);
    expectVertex(sent[0][0], {0, 0, 0}, 0, 0);
    expectVertex(sent[0][1], {1, 0, 0}, 1, 0);
    expectVertex(sent[0][2], {0, 1, 0}, 0, 1);
}

TEST_F(ModelFeedback, NormalLinesStartAtTheFaceCentreWithoutTheLocation)
{
    // The corners (0, 0, 0), (3, 0, 0) and (0, 3, 0) average to (1, 1, 0). Had the location been
    // applied, the line would start at y = 3.
    auto model = loadModelText(world({"OBJECT poly\nloc 0 2 0\nnumvert 3\n0 0 0\n3 0 0\n0 3 0\nnumsurf 3\n"
                                      "SURF 0x10\nrefs 3\n0 0 0\n1 0 0\n2 0 0\n"
                                      "SURF 0x10\nrefs 2\n0 0 0\n1 0 0\n"
                                      "SURF 0x10\nrefs 3\n0 0 0\n7 0 0\n2 0 0\nkids 0\n"}));
    auto sent = capture([&] { model->drawNormals(); });
    // Only the whole triangle has a line: the two-corner surface and the one
    // naming a missing vertex are skipped.
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 2u);
    EXPECT_NEAR(sent[0][0].position.x, 1.0f, 1e-4f);
    EXPECT_NEAR(sent[0][0].position.y, 1.0f, 1e-4f);
    EXPECT_NEAR(sent[0][0].position.z, 0.0f, 1e-4f);
    EXPECT_NEAR(sent[0][1].position.x, 1.0f, 1e-4f);
    EXPECT_NEAR(sent[0][1].position.y, 1.0f, 1e-4f);
    // The corners run counter-clockwise seen from +z, so the normal points along +z, and the line
    // drawn for it is 0.1 long.
    EXPECT_NEAR(sent[0][1].position.z, 0.1f, 1e-4f);
}

}  // namespace
