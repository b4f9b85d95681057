// The gl11 layer against Mesa's own GL 1.1: each drawing made both ways in
// headless contexts of the same size and compared pixel by pixel.

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "egl_pair.h"
#include "gl11/gl11.h"
#include "gl11/mipmaps.h"
#include "scenes.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

// Two pictures agree when no channel of a pixel differs by more than
// channelTolerance levels of 255, but for at most strayPixels pixels (the
// edges where the two pipelines round a vertex position differently). Each
// pass of blending may round a level the other way: four passes added up
// (the screen copies) differ by up to four.
constexpr int channelTolerance = 4;
constexpr int strayPixels = 8;  // of 128 x 128

// worst is the largest channel difference in the whole frame, over the number of pixels beyond the
// tolerance; a frame whose worst is 4 has an over of 0.
struct Comparison {
    int worst = 0;
    int over = 0;
};

// Both frames must be of the same size, since only the length of the first bounds the loop.
Comparison compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    Comparison c;
    for (size_t p = 0; p + 3 < a.size(); p += 4) {
        // A pixel counts once, by its worst channel: differences of 5, 6, 0 and 0 add one to over,
        // while 4, 4, 4 and 4 add nothing.
        int worst = 0;
        for (size_t k = 0; k < 4; ++k) worst = std::max(worst, std::abs(int{a[p + k]} - int{b[p + k]}));
        c.worst = std::max(c.worst, worst);
        if (worst > channelTolerance) ++c.over;
    }
    return c;
}

// Counts colours by red, green and blue packed into one integer; alpha is left out, so pixels that
// differ in alpha alone are one colour. The sort comes first because std::unique drops only
// neighbouring duplicates.
int distinctColours(const std::vector<uint8_t>& frame)
{
    std::vector<uint32_t> colours;
    for (size_t p = 0; p + 3 < frame.size(); p += 4)
        colours.push_back(uint32_t{frame[p]} | uint32_t{frame[p + 1]} << 8 | uint32_t{frame[p + 2]} << 16);
    std::sort(colours.begin(), colours.end());
    return static_cast<int>(std::unique(colours.begin(), colours.end()) - colours.begin());
}

// With GL11_PICTURES set to a folder, both pictures of each drawing are
// written there as PNG, to be looked at.
void keep(const std::string& name, const std::vector<uint8_t>& frame)
{
    const char* folder = std::getenv("GL11_PICTURES");
    if (folder == nullptr) return;
    const std::string path = std::string(folder) + "/" + name + ".png";
    // Rows bottom-up as GL reads them.
    stbi_flip_vertically_on_write(1);
    stbi_write_png(path.c_str(), sceneSize, sceneSize, 4, frame.data(), sceneSize * 4);
}

// Opens a new pair of contexts for each test. A skip in SetUp also keeps the test's body from
// running, so the tests may take both contexts as given.
class Gl11Layer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!pair_.open(sceneSize, sceneSize))
            GTEST_SKIP() << "no headless OpenGL and OpenGL ES 3 contexts on this machine: " << pair_.error();
    }

    // Runs draw in the pair's own desktop context, whose GL state lasts from one call to the next
    // within a test.
    template <class Draw>
    auto throughMesa(Draw draw)
    {
        pair_.useReference();
        return draw();
    }

    // Runs draw in a layer context made for this call alone, so the layer's state starts afresh
    // each time. The result is held while the context is destroyed, so draw must return a value;
    // tests with nothing to give return 0.
    template <class Draw>
    auto throughLayer(Draw draw)
    {
        pair_.useEs();
        gl11::Context* context = gl11::createContext();
        gl11::makeCurrent(context);
        auto result = draw();
        gl11::destroyContext(context);
        return result;
    }

    EglPair pair_;
};

class Gl11Picture : public Gl11Layer, public ::testing::WithParamInterface<int> {};

TEST_P(Gl11Picture, MatchesMesa)
{
    const int i = GetParam();
    // One index picks from both tables, so they must list the same drawings in the same order;
    // otherwise two unrelated pictures would be compared.
    ASSERT_STREQ(mesa::scenes[i].name, layer::scenes[i].name);
    const auto reference = throughMesa([&] {
        mesa::scenes[i].draw();
        return mesa::readFrame();
    });
    const auto drawn = throughLayer([&] {
        layer::scenes[i].draw();
        return layer::readFrame();
    });
    // Both pictures are written before the checks, so they are there to look at when a check
    // fails.
    keep(std::string(mesa::scenes[i].name) + "-mesa", reference);
    keep(std::string(mesa::scenes[i].name) + "-layer", drawn);
    // Two empty frames would agree perfectly, so the reference must first show at least 8 colours.
    ASSERT_GE(distinctColours(reference), 8) << "the drawing shows next to nothing";
    const Comparison c = compare(reference, drawn);
    std::printf("%s: %d pixels differ by more than %d levels, the worst by %d\n", mesa::scenes[i].name, c.over,
                channelTolerance, c.worst);
    EXPECT_LE(c.over, strayPixels) << c.over << " pixels differ by more than " << channelTolerance
                                   << " levels; the worst by " << c.worst;
}

// Range leaves out its end, so the parameters run from 0 to sceneCount - 1. GoogleTest takes only
// letters, digits and underscores in these names, and no name twice, which binds the names in the
// table.
INSTANTIATE_TEST_SUITE_P(Drawings, Gl11Picture, ::testing::Range(0, mesa::sceneCount),
                         [](const ::testing::TestParamInfo<int>& p) { return std::string(mesa::scenes[p.param].name); });

class Gl11Errors : public Gl11Layer, public ::testing::WithParamInterface<int> {};

TEST_P(Gl11Errors, AreMesasErrors)
{
    const int i = GetParam();
    const auto reference = throughMesa([&] { return mesa::errorCases[i].run(); });
    const auto given = throughLayer([&] { return layer::errorCases[i].run(); });
    EXPECT_EQ(given, reference);
    // A sequence that raises no error on either side would match and prove nothing, so at least
    // one error is required of Mesa.
    EXPECT_TRUE(std::any_of(reference.begin(), reference.end(), [](unsigned e) { return e != GL_NO_ERROR; }));
}

INSTANTIATE_TEST_SUITE_P(Sequences, Gl11Errors, ::testing::Range(0, mesa::errorCaseCount),
                         [](const ::testing::TestParamInfo<int>& p) { return std::string(mesa::errorCases[p.param].name); });

TEST_F(Gl11Layer, QueriesGiveMesasValues)
{
    const auto reference = throughMesa([] { return mesa::queries(); });
    const auto given = throughLayer([] { return layer::queries(); });
    ASSERT_EQ(given.size(), reference.size());
    // The tolerance is absolute up to a magnitude of 1 and relative above it: 1e-5 for a value of
    // 0.5, 0.01 for 1000.
    for (size_t k = 0; k < given.size(); ++k)
        EXPECT_NEAR(given[k], reference[k], 1e-5 * std::max(1.0, std::abs(reference[k]))) << "value " << k;
}

// Every level gluBuild2DMipmaps gives the texture, read back from Mesa, is
// the level the layer's box filter makes, sides that are not powers of two
// rescaled first.
TEST_F(Gl11Layer, MipmapsAreGlusLevels)
{
    // Mesa's context serves the whole test; the layer's image functions are called here without a
    // layer context.
    pair_.useReference();
    // A fixed seed gives the same texels on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (const auto& [width, height, components] :
         {std::tuple{32, 32, 4}, {64, 8, 4}, {4, 32, 3}, {16, 1, 4}, {1, 8, 3}, {24, 40, 4}, {100, 7, 3},
          {3, 5, 4}, {37, 1, 4}, {640, 480, 3}}) {
        std::vector<uint8_t> level(static_cast<size_t>(width * height * components));
        for (uint8_t& b : level) b = static_cast<uint8_t>(random());
        const GLenum format = components == 4 ? GL_RGBA : GL_RGB;
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        // Rows are packed without padding, as the vectors hold them. At the default alignment of
        // 4, a one-texel RGB row of 3 bytes would take 4, and reading the 1 x 8 image back would
        // run past its 24 bytes.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // GLU reads a texel past the end of an image it rescales (with weight 0).
        std::vector<uint8_t> padded(level);
        // Adds one row and 16 bytes: a 3 x 5 image of 4 components grows from 60 bytes to 88.
        padded.resize(level.size() + static_cast<size_t>(width * components) + 16);
        ASSERT_EQ(gluBuild2DMipmaps(GL_TEXTURE_2D, components, width, height, format, GL_UNSIGNED_BYTE, padded.data()), 0);
        int w = gl11::nearestPowerOfTwo(width), h = gl11::nearestPowerOfTwo(height);
        if (w != width || h != height) level = gl11::scaleImage(level.data(), width, height, w, h, components);
        for (int n = 0;; ++n) {
            SCOPED_TRACE(::testing::Message() << width << " x " << height << " x " << components << ", level " << n);
            GLint size[2] = {};
            glGetTexLevelParameteriv(GL_TEXTURE_2D, n, GL_TEXTURE_WIDTH, &size[0]);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, n, GL_TEXTURE_HEIGHT, &size[1]);
            // The sides are checked before the read-back, because glu is sized from the expected
            // level and a larger one would overrun it.
            ASSERT_EQ(size[0], w);
            ASSERT_EQ(size[1], h);
            std::vector<uint8_t> glu(level.size());
            glGetTexImage(GL_TEXTURE_2D, n, format, GL_UNSIGNED_BYTE, glu.data());
            ASSERT_EQ(glu, level);
            // Tested after the comparison, so the 1 x 1 level is checked too; 64 x 8 goes through
            // seven levels.
            if (w == 1 && h == 1) break;
            // halveImage takes the sides of the level it reads, so w and h are halved only
            // afterwards. The shorter side then stays at 1 while the longer goes on down.
            level = gl11::halveImage(level.data(), w, h, components);
            w = std::max(w / 2, 1);
            h = std::max(h / 2, 1);
        }
        glDeleteTextures(1, &name);
    }
}

// Blocks of immediate mode share one draw while the state they are drawn
// with stays the same, whatever matrices, colours and toggles lie between.
TEST_F(Gl11Layer, BlocksBatchWhileTheStateStaysTheSame)
{
    throughLayer([] {
        // Taking the counters also restarts them, so each later reading covers only what was drawn
        // since the one before: 1 and then 10 below, not 11.
        gl11::takeCounters();
        auto triangle = [](float x) {
            gl11::glBegin(GL_TRIANGLES);
            gl11::glVertex3f(x, 0, 0);
            gl11::glVertex3f(x + 0.1f, 0, 0);
            gl11::glVertex3f(x, 0.1f, 0);
            gl11::glEnd();
        };
        for (int i = 0; i < 50; ++i) {
            gl11::glColor3f(0.02f * static_cast<float>(i), 0, 1);
            gl11::glPushMatrix();
            gl11::glTranslatef(0.01f * static_cast<float>(i), 0, 0);
            // Texturing is off again before the next vertex, so this toggle must not split the
            // batch.
            gl11::glEnable(GL_TEXTURE_2D);
            gl11::glDisable(GL_TEXTURE_2D);
            triangle(-0.5f);
            gl11::glPopMatrix();
        }
        // The last batch waits until something sends it; without this flush it would be missing
        // from the count. The 50 triangles of 3 vertices make the 150 expected.
        gl11::flushPending();
        gl11::Counters same = gl11::takeCounters();
        EXPECT_EQ(same.draws, 1);
        EXPECT_EQ(same.vertices, 150);
        for (int i = 0; i < 10; ++i) {
            // Blending changes before each triangle, on for even i and off for odd, so no two
            // neighbours can share a draw.
            if (i % 2 == 0) gl11::glEnable(GL_BLEND);
            else gl11::glDisable(GL_BLEND);
            triangle(0);
        }
        gl11::flushPending();
        EXPECT_EQ(gl11::takeCounters().draws, 10);
        gl11::glBegin(GL_QUADS);
        for (int i = 0; i < 8; ++i) gl11::glVertex3f(0, 0, 0);
        gl11::glEnd();
        // Here glFlush itself has to send the waiting batch, with no flushPending() to help.
        gl11::glFlush();
        EXPECT_EQ(gl11::takeCounters().vertices, 12) << "two quads, as four triangles";
        return 0;
    });
}

// The programs are asked whether they built when a draw first needs one, or
// a few at a time between draws (finishPrograms): asking one between draws,
// which makes it ES's current program a moment to set its sampler, leaves
// the next draws with their own program, whether a draw waits in the batch
// or not; and once every program is asked, none is left.
TEST_F(Gl11Layer, ProgramsAskedBetweenDrawsLeaveTheDrawsAlone)
{
    // askAfter: the draw after which the programs are asked (-1: never);
    // flushFirst: that draw made before, else it waits in the batch.
    auto draw = [&](int askAfter, bool flushFirst) {
        return throughLayer([&] {
            gl11::glClearColor(0, 0, 0, 1);
            gl11::glClear(GL_COLOR_BUFFER_BIT);
            for (int i = 0; i < 4; ++i) {
                const float x = -0.9f + 0.45f * static_cast<float>(i);
                gl11::glColor3f(0.25f * static_cast<float>(i + 1), 1, 0.5f);
                gl11::glBegin(GL_TRIANGLES);
                gl11::glVertex3f(x, -0.5f, 0);
                gl11::glVertex3f(x + 0.4f, -0.5f, 0);
                gl11::glVertex3f(x + 0.2f, 0.5f, 0);
                gl11::glEnd();
                if (i != askAfter) continue;
                if (flushFirst) gl11::flushPending();
                EXPECT_TRUE(gl11::finishPrograms(0)) << "the programs no draw needed yet are left to ask";
                EXPECT_FALSE(gl11::finishPrograms(1000)) << "every program asked";
            }
            gl11::glFlush();
            return layer::readFrame();
        });
    };
    const auto alone = draw(-1, false);
    ASSERT_GE(distinctColours(alone), 5) << "the drawing shows next to nothing";
    const struct {
        int askAfter;
        bool flushFirst;
    } cases[] = {{0, true}, {0, false}, {2, true}};
    for (const auto& c : cases)
        EXPECT_TRUE(draw(c.askAfter, c.flushFirst) == alone)
            << "the programs asked after draw " << c.askAfter << (c.flushFirst ? ", made" : ", batched");
}

// A small list's blocks join the batch as immediate mode's do, whatever
// matrix each call runs at; a large list draws alone, in its place.
TEST_F(Gl11Layer, SmallListsBatchWithTheBlocksAroundThem)
{
    throughLayer([] {
        auto triangle = [](float x) {
            gl11::glBegin(GL_TRIANGLES);
            gl11::glNormal3f(0, 0, 1);
            gl11::glVertex3f(x, 0, 0);
            gl11::glVertex3f(x + 0.1f, 0, 0);
            gl11::glVertex3f(x, 0.1f, 0);
            gl11::glEnd();
        };
        const gl11::GLuint small = gl11::glGenLists(2);
        gl11::glNewList(small, GL_COMPILE);
        triangle(0);
        gl11::glBegin(GL_QUADS);  // another kind of block, the same triangles' draw
        for (int i = 0; i < 4; ++i) gl11::glVertex3f(0.1f * static_cast<float>(i % 2), 0.1f * static_cast<float>(i / 2), 0);
        gl11::glEnd();
        gl11::glTranslatef(0.02f, 0, 0);
        gl11::glEndList();
        const gl11::GLuint large = small + 1;
        gl11::glNewList(large, GL_COMPILE);
        for (int i = 0; i < 1400; ++i) triangle(-0.5f);  // 4200 vertices
        gl11::glEndList();
        gl11::glEnable(GL_LIGHTING);
        gl11::flushPending();
        gl11::takeCounters();
        triangle(-0.9f);
        for (int i = 0; i < 20; ++i) {
            gl11::glPushMatrix();
            gl11::glRotatef(static_cast<float>(i), 0, 0, 1);
            gl11::glCallList(small);
            gl11::glPopMatrix();
        }
        triangle(0.8f);
        gl11::flushPending();
        gl11::Counters batched = gl11::takeCounters();
        EXPECT_EQ(batched.draws, 1);
        EXPECT_EQ(batched.vertices, 3 + 20 * 9 + 3);
        triangle(-0.9f);
        gl11::glCallList(large);
        triangle(0.8f);
        gl11::glCallList(small);
        gl11::flushPending();
        EXPECT_EQ(gl11::takeCounters().draws, 3) << "the block before, the large list, the block and list after";
        gl11::glEnable(GL_BLEND);
        gl11::glCallList(small);
        gl11::glDisable(GL_BLEND);
        gl11::glCallList(small);
        gl11::flushPending();
        EXPECT_EQ(gl11::takeCounters().draws, 2) << "a change of state between two calls of a list";
        gl11::glDeleteLists(small, 2);
        EXPECT_EQ(gl11::glGetError(), static_cast<gl11::GLenum>(GL_NO_ERROR));
        return 0;
    });
}

// Two blocks with one change of state between them: one draw where the
// change cannot show in the second block (the feature it belongs to is off),
// two where it can. Each case starts from a fresh context with a complete
// texture bound (and another made) and the state it names.
const gl11::GLfloat red[4] = {1, 0, 0, 1};
gl11::GLuint otherTexture = 0;  // complete, as the one bound

TEST_F(Gl11Layer, ChangesThatCannotShowKeepTheBatch)
{
    // before sets up the state, change is made between the two triangles, and draws is how many
    // draws they should then take. Plain function pointers hold the steps, so the lambdas cannot
    // capture, and the texture a case binds has to be the namespace variable otherTexture.
    struct Case {
        const char* name;
        void (*before)();
        void (*change)();
        long draws;
    };
    auto none = [] {};
    // Several changes appear twice, once with their feature off and once with it on: the blend
    // function keeps one draw without blending and needs two with it.
    const Case cases[] = {
        {"colour", none, [] { gl11::glColor3f(1, 0, 0); }, 1},
        {"modelview", none, [] { gl11::glTranslatef(0.1f, 0, 0); }, 1},
        {"light with lighting off", none, [] { gl11::glLightfv(GL_LIGHT0, GL_DIFFUSE, red); }, 1},
        {"material with lighting off", none, [] { gl11::glMaterialfv(GL_FRONT, GL_DIFFUSE, red); }, 1},
        {"light that is off", [] { gl11::glEnable(GL_LIGHTING); gl11::glEnable(GL_LIGHT0); },
         [] { gl11::glLightfv(GL_LIGHT1, GL_DIFFUSE, red); }, 1},
        {"back material one-sided", [] { gl11::glEnable(GL_LIGHTING); },
         [] { gl11::glMaterialfv(GL_BACK, GL_DIFFUSE, red); }, 1},
        {"texture with texturing off", none, [] { gl11::glBindTexture(GL_TEXTURE_2D, otherTexture); }, 1},
        {"texture matrix with texturing off", none, [] { gl11::glMatrixMode(GL_TEXTURE); gl11::glScalef(2, 2, 1); }, 1},
        {"blend function with blending off", none, [] { gl11::glBlendFunc(GL_ONE, GL_ONE); }, 1},
        {"depth function with the test off", none, [] { gl11::glDepthFunc(GL_ALWAYS); }, 1},
        {"lighting", none, [] { gl11::glEnable(GL_LIGHTING); }, 2},
        {"light that is on", [] { gl11::glEnable(GL_LIGHTING); gl11::glEnable(GL_LIGHT0); },
         [] { gl11::glLightfv(GL_LIGHT0, GL_DIFFUSE, red); }, 2},
        {"material lit", [] { gl11::glEnable(GL_LIGHTING); },
         [] { gl11::glMaterialfv(GL_FRONT, GL_DIFFUSE, red); }, 2},
        {"texture bound", [] { gl11::glEnable(GL_TEXTURE_2D); },
         [] { gl11::glBindTexture(GL_TEXTURE_2D, otherTexture); }, 2},
        {"texture environment", [] { gl11::glEnable(GL_TEXTURE_2D); },
         [] { gl11::glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE); }, 2},
        {"texture matrix", [] { gl11::glEnable(GL_TEXTURE_2D); }, [] { gl11::glMatrixMode(GL_TEXTURE); gl11::glScalef(2, 2, 1); }, 2},
        {"blending", none, [] { gl11::glEnable(GL_BLEND); }, 2},
        {"blend function", [] { gl11::glEnable(GL_BLEND); }, [] { gl11::glBlendFunc(GL_ONE, GL_ONE); }, 2},
        {"depth function", [] { gl11::glEnable(GL_DEPTH_TEST); }, [] { gl11::glDepthFunc(GL_ALWAYS); }, 2},
        {"depth mask", [] { gl11::glEnable(GL_DEPTH_TEST); }, [] { gl11::glDepthMask(GL_FALSE); }, 2},
        {"projection", none, [] { gl11::glMatrixMode(GL_PROJECTION); gl11::glScalef(2, 2, 1); }, 2},
        {"viewport", none, [] { gl11::glViewport(0, 0, 64, 64); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        throughLayer([&] {
            const gl11::GLubyte texel[4] = {200, 100, 50, 255};
            gl11::GLuint textures[2] = {};
            gl11::glGenTextures(2, textures);
            for (gl11::GLuint texture : textures) {
                gl11::glBindTexture(GL_TEXTURE_2D, texture);
                // The default minifying filter wants mipmaps, and only level 0 is given; without
                // this the texture would be incomplete and texturing would act as if off.
                gl11::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
                gl11::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
            }
            // The loop leaves textures[1] bound, so binding textures[0] in a case is a real
            // change.
            otherTexture = textures[0];
            c.before();
            auto triangle = [] {
                gl11::glBegin(GL_TRIANGLES);
                gl11::glVertex3f(0, 0, 0);
                gl11::glVertex3f(0.5f, 0, 0);
                gl11::glVertex3f(0, 0.5f, 0);
                gl11::glEnd();
            };
            // Sends and discards whatever the setup left, so only the two triangles are counted.
            gl11::flushPending();
            gl11::takeCounters();
            triangle();
            c.change();
            triangle();
            gl11::flushPending();
            EXPECT_EQ(gl11::takeCounters().draws, c.draws);
            // A change refused with an error would leave the state alone, and the batch would seem
            // rightly kept.
            EXPECT_EQ(gl11::glGetError(), static_cast<gl11::GLenum>(GL_NO_ERROR));
            return 0;
        });
    }
}

}  // namespace
