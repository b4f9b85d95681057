/*
 * Checks the screen-copy, blur-chain and depth-of-field effects by running them in a real GL
 * context and comparing the pixels they leave with a CPU model or with a second GL drawing. A test
 * paints a known picture, runs an effect on the copies and the viewport, then reads the screen or
 * the copies back as bytes. The viewport, the fixture's copies and the current GL matrices are
 * shared between helpers, so the viewport and camera must be set before an effect runs or its
 * expected picture is computed. Several tests also capture GL state around an effect and require
 * it back unchanged.
 */
#include "textures/post_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/gl.h"
#include "base/gl_defaults.h"
#include "tests/support/gl_test_context.h"
#include "base/gl_scope.h"


namespace {

// Window area the tests paint and read. The camera tests aimed at the origin rely on its centre
// being (256, 128).
constexpr int W = 512;
constexpr int H = 256;

// Plain ints rather than bytes, so that a channel prints as a number in a failure message and can
// be compared with a tolerance without wrapping.
struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

// A W x H picture, row 0 at the bottom as GL reads it.
struct Picture {
    // Width, height and bytes must change together: the default buffer fits W x H, so code that
    // sets another size also reassigns the bytes, as the read functions do.
    int width = W;
    int height = H;
    std::vector<uint8_t> bytes = std::vector<uint8_t>(static_cast<size_t>(W * H * 4), 0);

    // Byte offset of a pixel's red channel, with no bounds check. In a 512-wide picture (100, 100)
    // gives (100 * 512 + 100) * 4 = 205200.
    uint8_t* at(int x, int y) { return &bytes[static_cast<size_t>((y * width + x) * 4)]; }
    const uint8_t* at(int x, int y) const { return &bytes[static_cast<size_t>((y * width + x) * 4)]; }
    Rgb rgb(int x, int y) const
    {
        const uint8_t* p = at(x, y);
        return {p[0], p[1], p[2]};
    }
    // Channels must lie in 0 to 255, as the casts keep just the low eight bits. Alpha becomes 255,
    // whereas a pixel never set keeps alpha 0.
    void set(int x, int y, Rgb c)
    {
        uint8_t* p = at(x, y);
        p[0] = static_cast<uint8_t>(c.r);
        p[1] = static_cast<uint8_t>(c.g);
        p[2] = static_cast<uint8_t>(c.b);
        p[3] = 255;
    }
};

// Takes window coordinates, not coordinates relative to the viewport, so a test that moves the
// viewport passes its corner here itself.
Picture readScreen(int x = 0, int y = 0, int width = W, int height = H)
{
    Picture p;
    p.width = width;
    p.height = height;
    p.bytes.assign(static_cast<size_t>(width * height * 4), 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, p.bytes.data());
    return p;
}

// Sizes the buffer from the recorded width and height. glGetTexImage writes the whole level
// without being told the buffer's size, so the record must match the real storage. The texture
// stays bound afterwards.
Picture readTexture(const textures::Texture& texture)
{
    Picture p;
    p.width = texture.width;
    p.height = texture.height;
    p.bytes.assign(static_cast<size_t>(p.width * p.height * 4), 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, texture.name);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, p.bytes.data());
    return p;
}

// The viewport the effects are handed, as the frame draw hands them the one
// it set.
base::Viewport testViewport;

// Sets the GL viewport and the stored copy in one step, so that what GL draws with and what the
// effects are handed cannot drift apart.
void setTestViewport(int x, int y, int width, int height) { testViewport = base::setViewport(x, y, width, height); }

// Puts the picture on the screen at window pixel (0, 0), leaving the state as found.
void showPicture(const Picture& p)
{
    // The enable bit saves the depth test and the transform bit the matrix mode, the two things
    // that the steps below may change and that callers expect back.
    glPushAttrib(GL_ENABLE_BIT | GL_TRANSFORM_BIT);
    // Pixels from glDrawPixels go through the depth test like other fragments. With the test off
    // none is rejected, and the depth buffer is not written either.
    glDisable(GL_DEPTH_TEST);
    {
        // The inner block ends the guard before glPopAttrib runs. The raster position also passes
        // through the viewport, so the picture lands at window pixel (0, 0) just while the
        // viewport starts there; tests show their picture before moving it.
        base::PixelSpaceGuard pixels(W, H);
        glRasterPos2i(0, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glDrawPixels(p.width, p.height, GL_RGBA, GL_UNSIGNED_BYTE, p.bytes.data());
    }
    glPopAttrib();
}

// Gives a texture storage and contents without going through the screen. It records the size,
// which readTexture depends on, and leaves the texture bound, so a caller can change its filters
// straight afterwards.
void uploadPicture(textures::Texture& texture, const Picture& p)
{
    texture.width = p.width;
    texture.height = p.height;
    glBindTexture(GL_TEXTURE_2D, texture.name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, p.width, p.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, p.bytes.data());
}

// The remainder of a negative number is negative in C++, hence the second step: for n = 512, -1
// gives -1, then 511, and stays 511, while 512 gives 0. It holds for v of any distance below zero.
int wrap(int v, int n) { return ((v % n) + n) % n; }

// One blur pass of radius r on the CPU: the average of the picture shifted r
// pixels each way, wrapping at the edges.
std::vector<float> blurPass(const Picture& p, int r)
{
    // Four floats per pixel, in the same layout as Picture::bytes. The alpha entries stay 0, which
    // is harmless because compare() skips them.
    std::vector<float> out(p.bytes.size());
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                // The pixel itself is not among the four samples, so a single bright pixel
                // vanishes from its own place and shows up at its four neighbours.
                const int sum = p.at(wrap(x - r, p.width), y)[c] + p.at(wrap(x + r, p.width), y)[c] +
                                  p.at(x, wrap(y - r, p.height))[c] + p.at(x, wrap(y + r, p.height))[c];
                // Kept as a float so the model adds no rounding of its own: one white neighbour
                // out of four gives 63.75, which the 8-bit screen can hold as 63 or 64.
                out[static_cast<size_t>((y * p.width + x) * 4 + c)] = 0.25f * static_cast<float>(sum);
            }
        }
    }
    return out;
}

// Largest colour difference between a picture and an expected one, with the
// first pixel where it occurs.
struct Difference {
    // Identical pictures leave worst at 0 and the position at (-1, -1).
    float worst = 0;
    int x = -1;
    int y = -1;
};

// Looks at red, green and blue but not alpha. The expected vector must have the actual picture's
// size and four floats per pixel. Tests that need alpha to match as well compare the byte vectors
// directly.
Difference compare(const Picture& actual, const std::vector<float>& expected)
{
    Difference d;
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                const size_t i = static_cast<size_t>((y * actual.width + x) * 4 + c);
                const float diff = std::fabs(static_cast<float>(actual.bytes[i]) - expected[i]);
                // The strict comparison keeps the first pixel, in rows from the bottom, among
                // those with an equal difference.
                if (diff > d.worst) d = {diff, x, y};
            }
        }
    }
    return d;
}

std::vector<float> asFloats(const Picture& p) { return {p.bytes.begin(), p.bytes.end()}; }

// A picture with no structure a wrong shift could hide behind.
Picture noisePicture()
{
    Picture p;
    // A fixed seed makes every call return the same picture, so two effects run in turn start from
    // equal input.
    uint32_t state = 12345;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            // A linear congruential step that wraps modulo 2^32. The channels come from the upper
            // three bytes, because the low bits of such a generator repeat after a short period.
            state = state * 1664525u + 1013904223u;
            p.set(x, y, {static_cast<int>(state >> 24), static_cast<int>((state >> 16) & 255u),
                         static_cast<int>((state >> 8) & 255u)});
        }
    }
    return p;
}

// Holds the array in one object, so a test can replace all the copies at once and start again with
// textures that have no storage.
struct ScreenCopies {
    textures::Texture t[textures::screenCopyCount];
};

// The GL state the effects promise to give back.
struct GlState {
    // The stack depths are kept beside the matrices because an unmatched push leaves an equal
    // matrix on top and would not show otherwise.
    bool depthTest, texture2d, blend, lighting;
    GLint matrixMode, modelviewDepth, projectionDepth;
    std::array<GLfloat, 16> modelview, projection;
    std::array<GLfloat, 4> colour;
};

GlState captureState()
{
    GlState s{};
    s.depthTest = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    s.texture2d = glIsEnabled(GL_TEXTURE_2D) == GL_TRUE;
    s.blend = glIsEnabled(GL_BLEND) == GL_TRUE;
    s.lighting = glIsEnabled(GL_LIGHTING) == GL_TRUE;
    glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.modelviewDepth);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &s.projectionDepth);
    glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview.data());
    glGetFloatv(GL_PROJECTION_MATRIX, s.projection.data());
    glGetFloatv(GL_CURRENT_COLOR, s.colour.data());
    return s;
}

// Matrices and colour are compared exactly, without a tolerance. An effect that undid a transform
// by arithmetic instead of restoring the saved matrix could fail here through rounding.
void expectSameState(const GlState& before, const GlState& after, const std::string& what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(after.depthTest, before.depthTest);
    EXPECT_EQ(after.texture2d, before.texture2d);
    EXPECT_EQ(after.blend, before.blend);
    EXPECT_EQ(after.lighting, before.lighting);
    EXPECT_EQ(after.matrixMode, before.matrixMode);
    EXPECT_EQ(after.modelviewDepth, before.modelviewDepth);
    EXPECT_EQ(after.projectionDepth, before.projectionDepth);
    EXPECT_EQ(after.modelview, before.modelview);
    EXPECT_EQ(after.projection, before.projection);
    EXPECT_EQ(after.colour, before.colour);
}

// Gives each test its own set of copies and a known GL state. The members are created after the
// base class has set up and dropped before it tears down.
class PostEffects : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function. Without this check
        // the GL calls below would run even after the base setup had failed.
        if (HasFatalFailure()) return;
        copies_ = std::make_unique<ScreenCopies>();
        // The stored viewport is a global that outlives a test, and some tests leave it small or
        // off the corner, so it is set afresh here.
        setTestViewport(0, 0, W, H);
        // The state between the frame's drawing steps: depth test on,
        // perspective projection, modelview current.
        glClearColor(0, 0, 0, 0);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_DEPTH_TEST);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The aspect ratio differs from the 2:1 viewport. That does no harm, since the camera
        // tests read this matrix back from GL instead of assuming its values.
        gluPerspective(45, 4.0 / 3.0, 0.1, 1000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor4f(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void TearDown() override
    {
        copies_.reset();
        GlTest::TearDown();
    }

    // Returns a reference to the whole array, the parameter type that fillFocusCopies takes. It
    // looks through copies_ on every call, so references taken before copies_ is replaced must not
    // be used afterwards.
    textures::Texture (&copies())[textures::screenCopyCount] { return copies_->t; }

    std::unique_ptr<ScreenCopies> copies_;
};

TEST_F(PostEffects, CopyMakesStorageOnceAtTheFirstViewport)
{
    Picture picture = noisePicture();
    showPicture(picture);
    textures::Texture& texture = copies()[0];

    // The viewport lies away from the window's corner, so a copy taken from (0, 0) instead of
    // (100, 50) would fail the byte comparison below.
    setTestViewport(100, 50, 256, 128);
    textures::copyScreenTo(texture, testViewport);
    EXPECT_EQ(texture.width, 256);
    EXPECT_EQ(texture.height, 128);
    GLint value = 0;
    // Drawn at its own size, a copy is only sampled at texel centres.
    const std::pair<GLenum, GLint> parameters[] = {{GL_TEXTURE_MIN_FILTER, GL_NEAREST},
                                                   {GL_TEXTURE_MAG_FILTER, GL_NEAREST},
                                                   {GL_TEXTURE_WRAP_S, GL_REPEAT},
                                                   {GL_TEXTURE_WRAP_T, GL_REPEAT}};
    for (const auto& [name, expected] : parameters) {
        // The query reads whichever texture is bound, so these checks rely on copyScreenTo leaving
        // its texture bound.
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        EXPECT_EQ(value, expected) << name;
    }
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &value);
    EXPECT_EQ(value, 256);
    EXPECT_EQ(readTexture(texture).bytes, readScreen(100, 50, 256, 128).bytes);

    // A later, smaller viewport is copied into the corner of the same storage.
    setTestViewport(10, 20, 64, 32);
    textures::copyScreenTo(texture, testViewport);
    EXPECT_EQ(texture.width, 256);
    EXPECT_EQ(texture.height, 128);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &value);
    EXPECT_EQ(value, 256);
    const Picture stored = readTexture(texture);
    const Picture window = readScreen();
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 256; ++x) {
            const bool corner = x < 64 && y < 32;
            // Texels inside 64 x 32 come from the second copy and the rest still from the first:
            // texel (0, 0) shows window pixel (10, 20), while texel (64, 0) shows (164, 50). The
            // window has not changed in between, so one reading serves both.
            const uint8_t* expected = corner ? window.at(x + 10, y + 20) : window.at(x + 100, y + 50);
            ASSERT_TRUE(std::equal(expected, expected + 4, stored.at(x, y))) << x << "," << y;
        }
    }
}

TEST_F(PostEffects, ScreenQuadShiftsThePictureAndWraps)
{
    // A positive shift moves the sampling point, so the picture itself moves the other way.
    struct Case {
        float dx, dy;
        int x, y;   // where the pixel at (100, 100) lands
    };
    // The landing place is 100 minus the shift, wrapped to the picture. A shift of 101 gives -1,
    // which becomes column 511; a shift of -156 gives 256, which becomes row 0.
    const Case cases[] = {{3, 0, 97, 100},    {-3, 0, 103, 100}, {0, 2, 100, 98},
                          {0, -2, 100, 102}, {101, 0, 511, 100}, {0, -156, 100, 0}};
    Picture dot;
    dot.set(100, 100, {255, 255, 255});
    showPicture(dot);
    textures::copyScreenTo(copies()[0], testViewport);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shift " << c.dx << "," << c.dy);
        glClear(GL_COLOR_BUFFER_BIT);
        // One unit is made one window pixel by hand, since drawScreenQuad is called here directly
        // rather than through an effect. It is given no texture: it samples the bound one, which
        // is still the copy made above.
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, W, 0, H, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        // The loop clears colour but not depth, so depth must play no part in whether a later
        // case's quad is drawn.
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_TEXTURE_2D);
        textures::drawScreenQuad(testViewport, c.dx, c.dy);
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_DEPTH_TEST);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        Picture expected;
        expected.set(c.x, c.y, {255, 255, 255});
        const Difference d = compare(readScreen(), asFloats(expected));
        EXPECT_LE(d.worst, 1) << "at " << d.x << "," << d.y;
    }
}

TEST_F(PostEffects, OneBrightPixelBecomesFourQuarterPixels)
{
    Picture dot;
    dot.set(100, 100, {255, 255, 255});
    showPicture(dot);
    // A chain of one copies the screen, then draws the pass of radius 1 over it.
    textures::buildBlurChain(copies(), 1, testViewport);
    const Picture screen = readScreen();
    std::vector<std::pair<int, int>> lit;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const Rgb c = screen.rgb(x, y);
            if (c.r != 0 || c.g != 0 || c.b != 0) {
                lit.emplace_back(x, y);
                // 255 / 4 = 63.75, with one level allowed for the way GL rounds the sum.
                EXPECT_NEAR(c.r, 64, 1) << x << "," << y;
                EXPECT_EQ(c.r, c.g);
                EXPECT_EQ(c.r, c.b);
            }
        }
    }
    // The scan finds pixels row by row, so (100, 99) comes before (99, 100). Sorting orders them
    // by x first, as the expected list is.
    std::sort(lit.begin(), lit.end());
    const std::vector<std::pair<int, int>> neighbours = {{99, 100}, {100, 99}, {100, 101}, {101, 100}};
    EXPECT_EQ(lit, neighbours);
    // The copy keeps the frame from before the pass.
    EXPECT_EQ(compare(readTexture(copies()[0]), asFloats(dot)).worst, 0);
}

TEST_F(PostEffects, EdgeLinesWrapToTheOppositeEdge)
{
    struct Case {
        const char* name;
        bool column;
        // Position of the lit line: a column number or a row number, depending on the flag above.
        int at;
        int opposite;   // the line one pass puts at the far edge
    };
    const Case cases[] = {{"left column", true, 0, W - 1},
                          {"right column", true, W - 1, 0},
                          {"bottom row", false, 0, H - 1},
                          {"top row", false, H - 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture line;
        // A column has H pixels to fill and a row W.
        for (int i = 0; i < (c.column ? H : W); ++i) {
            if (c.column) line.set(c.at, i, {255, 255, 255});
            else line.set(i, c.at, {255, 255, 255});
        }
        glClear(GL_COLOR_BUFFER_BIT);
        showPicture(line);
        textures::buildBlurChain(copies(), 1, testViewport);
        const Picture screen = readScreen();
        const Difference d = compare(screen, blurPass(line, 1));
        EXPECT_LE(d.worst, 1) << "at " << d.x << "," << d.y;
        // Checks the wrap apart from the model, at a point away from the corners. In the far line
        // just one of the four samples meets the lit line, hence 64; in the lit line itself two
        // do, giving 127.5.
        const Rgb far = c.column ? screen.rgb(c.opposite, 37) : screen.rgb(211, c.opposite);
        EXPECT_NEAR(far.r, 64, 1);
    }
}

TEST_F(PostEffects, ChainKeepsEveryBlurLevel)
{
    struct Case {
        int count;
        int passes;
    };
    // The last case asks for more passes than there are copies and must behave as 12.
    const Case cases[] = {{0, 0}, {1, 1}, {3, 3}, {12, 12}, {20, 12}};
    const Picture picture = noisePicture();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count);
        // Copies filled by an earlier case would hide whether this one leaves the later copies
        // untouched; fresh ones report width 0 until they are filled.
        copies_ = std::make_unique<ScreenCopies>();   // no storage yet
        // The previous case left its blurred result on the screen, so the picture has to be
        // painted again.
        showPicture(picture);
        const GlState before = captureState();
        textures::buildBlurChain(copies(), c.count, testViewport);
        expectSameState(before, captureState(), "after the chain");

        for (int k = 0; k < textures::screenCopyCount; ++k) {
            const bool filled = k < c.passes;
            EXPECT_EQ(copies()[k].width, filled ? W : 0) << k;
            EXPECT_EQ(copies()[k].height, filled ? H : 0) << k;
            if (!filled) continue;
            GLint width = 0, height = 0;
            glBindTexture(GL_TEXTURE_2D, copies()[k].name);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
            EXPECT_EQ(width, W) << k;
            EXPECT_EQ(height, H) << k;
        }
        const Picture screen = readScreen();
        if (c.passes == 0) {
            // A chain of 0 must not touch the screen at all, so here the bytes, alpha included,
            // have to be equal.
            EXPECT_EQ(screen.bytes, picture.bytes);
            continue;
        }
        EXPECT_EQ(readTexture(copies()[0]).bytes, picture.bytes);
        // Copy k + 1 is copy k after the pass of radius k + 1; the screen
        // holds the last copy after the last pass.
        for (int k = 0; k < c.passes; ++k) {
            const Picture next = k + 1 < c.passes ? readTexture(copies()[k + 1]) : screen;
            // Each pass is modelled from the 8-bit copy it actually read, not from the model of
            // the pass before, so rounding does not build up over 12 passes and a tolerance of 2
            // is enough.
            const Difference d = compare(next, blurPass(readTexture(copies()[k]), k + 1));
            EXPECT_LE(d.worst, 2) << "pass " << k + 1 << " at " << d.x << "," << d.y;
        }
    }
}

TEST_F(PostEffects, ProjectsRelativeToTheViewportCorner)
{
    struct Case {
        int x, y, width, height;
        base::Vec3 point;
    };
    // The last point lies behind the camera at (3, 5, 10). Its clip-space w is negative, yet the
    // projection must still agree with gluProject there.
    const Case cases[] = {{0, 0, 512, 256, {0, 0, 0}},      {0, 0, 512, 256, {3, -1, 2}},
                          {30, 20, 400, 200, {0, 0, 0}},    {30, 20, 400, 200, {-4, 2, -6}},
                          {30, 20, 400, 200, {20, 1, -30}}, {0, 0, 512, 256, {0, 0, 20}}};
    glLoadIdentity();
    gluLookAt(3, 5, 10, 0, 0, 0, 0, 1, 0);
    GLdouble modelview[16], projection[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "viewport " << c.x << "," << c.y << " point " << c.point.x << ","
                                        << c.point.y << "," << c.point.z);
        setTestViewport(c.x, c.y, c.width, c.height);
        // gluProject adds the viewport's corner to its result. Passing (0, 0) as the corner makes
        // the expected point relative to the viewport, which is what the function under test must
        // return.
        const GLint corner[4] = {0, 0, c.width, c.height};
        GLdouble wx = 0, wy = 0, wz = 0;
        ASSERT_EQ(gluProject(c.point.x, c.point.y, c.point.z, modelview, projection, corner, &wx, &wy, &wz), GL_TRUE);
        const textures::ScreenPoint p = textures::projectToViewport(c.point, testViewport);
        // Relative for large values and absolute below 1: a coordinate of 400 may be off by 0.4,
        // one of 0.5 by 0.001. Points far off the screen would otherwise exceed single precision.
        EXPECT_NEAR(p.x, wx, 1e-3 * std::max(1.0, std::fabs(wx)));
        EXPECT_NEAR(p.y, wy, 1e-3 * std::max(1.0, std::fabs(wy)));
    }
}

// Copy 0 carries a checker in red, copy k >= 1 a flat green of 20 k: the red
// channel of the result is the weight of the sharp copy, the green one the
// blur level mixed in.
void fillFocusCopies(textures::Texture (&copies)[textures::screenCopyCount])
{
    for (int k = 0; k < textures::screenCopyCount; ++k) {
        Picture p;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                // Cells of 8 x 8 pixels, red at 255 where the cell indices add up to an odd
                // number. Green stays within a byte as long as k is at most 12.
                p.set(x, y, k == 0 ? Rgb{((x / 8 + y / 8) % 2) * 255, 0, 0} : Rgb{0, 20 * k, 0});
            }
        }
        uploadPicture(copies[k], p);
    }
}

// The eye and the target also feed the depth computation in expectedFocus, so they must be the
// values that gluLookAt was given.
struct FocusCamera {
    const char* name;
    base::Vec3 eye, target, up;
};

// The frame the bands should build for this camera: a mix of the copies
// blurred floor(|u|) and ceil(|u|) times at u steps from the line through O.
// wantedStep 0: the frame is copy 0 alone.
std::vector<float> expectedFocus(const FocusCamera& c, float& stepOut, float& ux, float& uy)
{
    // Reads the matrices GL has now, so the camera must already be loaded into the modelview
    // matrix when this is called.
    GLdouble modelview[16], projection[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    const GLint corner[4] = {0, 0, W, H};
    GLdouble ox, oy, oz, ax, ay, az;
    gluProject(0, 0, 0, modelview, projection, corner, &ox, &oy, &oz);
    // A is the eye's ground position mirrored through the origin. For the eye (0, 5, 10) it is (0,
    // 0, -10), so the line from O to A on the screen points away from the camera.
    const base::Vec3 a = {-c.eye.x, 0, -c.eye.z};
    gluProject(a.x, a.y, a.z, modelview, projection, corner, &ax, &ay, &az);
    const double length = std::hypot(ax - ox, ay - oy);
    // Depth of a point along the viewing direction.
    const base::Vec3 f = c.target - c.eye;
    const double fl = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
    // Dividing by the length of the view vector gives a distance in world units. With the eye at
    // (0, 5, 10), O lies about 11.18 deep and A about 20.12, a span of 8.94.
    auto depth = [&](base::Vec3 p) { return ((p.x - c.eye.x) * f.x + (p.y - c.eye.y) * f.y + (p.z - c.eye.z) * f.z) / fl; };
    const double depthSpan = depth(a) - depth({0, 0, 0});
    const double diag = 0.6 * std::hypot(W, H);
    // Focus is the distance in pixels over which the 12 steps are spread. For the eye (0, 5, 10),
    // diag is about 343.5 and the other term about 264, so diag wins and a step is about 28.6
    // pixels. Without a positive depth span the division is skipped and diag is taken.
    double focus = depthSpan > 1e-6 ? std::max(diag, 0.1 * diag * length / depthSpan) : diag;
    // When O and A fall on the same screen point there is no direction to follow. The step of 0
    // then keeps u at 0 in the loop below, which gives the sharp copy everywhere.
    stepOut = length > 1e-6 ? static_cast<float>(focus / 12) : 0;
    ux = length > 1e-6 ? static_cast<float>((ax - ox) / length) : 0;
    uy = length > 1e-6 ? static_cast<float>((ay - oy) / length) : 0;

    std::vector<float> out(static_cast<size_t>(W * H * 4), 0);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            double u = 0;
            // Signed distance of the pixel's centre from the line through O, measured along the
            // unit direction (ux, uy) and counted in steps.
            if (stepOut > 0) u = ((x + 0.5 - ox) * ux + (y + 0.5 - oy) * uy) / stepOut;
            const double au = std::fabs(u);
            const double sharp = std::max(0.0, 1 - au);
            // Mixing two neighbouring copies linearly makes the level equal to the distance: at
            // 2.5, half of 40 and half of 60 give 50, which is 20 * 2.5. From 11 to 12 the last
            // copy fades to black, so 11.5 gives a level of 5.5 and green 110; beyond 12 nothing
            // is left.
            const double level = au <= 11 ? au : au <= 12 ? 11 * (12 - au) : 0;
            float* p = &out[static_cast<size_t>((y * W + x) * 4)];
            // The sharp copy's share is gone one step away from the line. At 0.25 steps a red cell
            // keeps 0.75 * 255, about 191.
            p[0] = static_cast<float>(sharp * ((x / 8 + y / 8) % 2) * 255);
            p[1] = static_cast<float>(20 * level);
        }
    }
    return out;
}

TEST_F(PostEffects, FocusBandsFollowTheDepthDirection)
{
    const FocusCamera cameras[] = {
        {"camera at (0, 5, 10)", {0, 5, 10}, {0, 0, 0}, {0, 1, 0}},
        {"orbit corner", {11, 6, -7}, {0, 0, 0}, {0, 1, 0}},
        {"looking down, no depth change towards A", {3, 10, 0}, {3, 0, 0}, {0, 0, -1}},
        {"straight above the origin", {0, 10, 0}, {0, 0, 0}, {0, 0, -1}},
        {"level, aimed at the origin", {0, 0, 10}, {0, 0, 0}, {0, 1, 0}},
    };
    // Filled once for all cameras, which works as long as composing the bands reads the copies
    // without changing them.
    fillFocusCopies(copies());
    for (const FocusCamera& c : cameras) {
        SCOPED_TRACE(c.name);
        glLoadIdentity();
        gluLookAt(c.eye.x, c.eye.y, c.eye.z, c.target.x, c.target.y, c.target.z, c.up.x, c.up.y, c.up.z);
        // Two extra entries keep the stack away from its bottom. At the bottom a surplus pop in
        // the effect would raise a GL error but leave the depth unchanged, and the state
        // comparison would miss it.
        glPushMatrix();
        glPushMatrix();
        const GlState before = captureState();
        float step = 0, ux = 0, uy = 0;
        const std::vector<float> expected = expectedFocus(c, step, ux, uy);
        textures::composeFocusBlur(copies(), testViewport);
        expectSameState(before, captureState(), "after the bands");
        glPopMatrix();
        glPopMatrix();
        const Picture screen = readScreen();
        const Difference d = compare(screen, expected);
        // The tolerance covers the 8-bit rounding of the copies and of the mix, which the float
        // model does not have.
        EXPECT_LE(d.worst, 3) << "at " << d.x << "," << d.y << " (step " << step << ", U " << ux << "," << uy << ")";
    }
}

TEST_F(PostEffects, SharpRowThroughTheOriginForACameraAtFiveUpTenBack)
{
    fillFocusCopies(copies());
    glLoadIdentity();
    gluLookAt(0, 5, 10, 0, 0, 0, 0, 1, 0);
    const textures::ScreenPoint o = textures::projectToViewport({0, 0, 0}, testViewport);
    // For the eye (0, 5, 10) this is the same point A that expectedFocus derives.
    const textures::ScreenPoint a = textures::projectToViewport({0, 0, -10}, testViewport);
    EXPECT_NEAR(o.x, 256, 1e-3);
    EXPECT_NEAR(o.y, 128, 1e-3);
    EXPECT_NEAR(a.x, 256, 1e-3);
    EXPECT_GT(a.y, o.y + 10) << "A lies higher on the screen than O";
    textures::composeFocusBlur(copies(), testViewport);
    const Picture screen = readScreen();
    // O falls on the border between two rows, so the centre of this row is half a pixel away from
    // the line.
    const int row = static_cast<int>(o.y);
    for (int x = 0; x < W; ++x) {
        // The row through O is the sharp copy; the bands run horizontally,
        // so every row has one blur level across the whole width.
        const Rgb c = screen.rgb(x, row);
        // Half a pixel is about 0.017 of a 28.6-pixel step, so a red cell drops from 255 to about
        // 250.5 and green rises to about 0.35. That is why red may be off by 6 and green by 1.
        EXPECT_NEAR(c.r, ((x / 8 + row / 8) % 2) * 255, 6) << x;
        EXPECT_LE(c.g, 1) << x;
        EXPECT_NEAR(screen.rgb(x, row + 60).g, screen.rgb(0, row + 60).g, 1) << x;
        EXPECT_NEAR(screen.rgb(x, row - 100).g, screen.rgb(0, row - 100).g, 1) << x;
    }
    // In the model of expectedFocus, 60 rows up is about 2.1 steps, green near 42, and 100 rows
    // down about 3.5 steps, near 70. The blur grows on both sides of the line, so the farther row
    // must be greener.
    EXPECT_GT(screen.rgb(0, row + 60).g, 20);
    EXPECT_GT(screen.rgb(0, row - 100).g, screen.rgb(0, row + 60).g);
}

TEST_F(PostEffects, EffectsGiveBackTheStateTheyFound)
{
    const Picture picture = noisePicture();
    // The calls read the copies and the viewport when they run, not here. The bands come last, so
    // they draw from copies that the chains before them have filled.
    const std::pair<const char*, std::function<void()>> effects[] = {
        {"chain of 0", [&] { textures::buildBlurChain(copies(), 0, testViewport); }},
        {"chain of 1", [&] { textures::buildBlurChain(copies(), 1, testViewport); }},
        {"chain of 12", [&] { textures::buildBlurChain(copies(), 12, testViewport); }},
        {"chain of 20", [&] { textures::buildBlurChain(copies(), 20, testViewport); }},
        {"bands", [&] { textures::composeFocusBlur(copies(), testViewport); }},
    };
    const FocusCamera cameras[] = {{"tilted", {6, 4, 12}, {0, 0, 0}, {0, 1, 0}},
                                   {"straight above", {0, 10, 0}, {0, 0, 0}, {0, 0, -1}}};
    for (const FocusCamera& c : cameras) {
        for (const auto& [name, run] : effects) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << name);
            showPicture(picture);
            // Both stacks get an extra entry, so that an unmatched pop in an effect changes the
            // depth instead of failing at the bottom of the stack.
            glMatrixMode(GL_PROJECTION);
            glPushMatrix();
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            gluLookAt(c.eye.x, c.eye.y, c.eye.z, c.target.x, c.target.y, c.target.z, c.up.x, c.up.y, c.up.z);
            glPushMatrix();
            const GlState before = captureState();
            run();
            expectSameState(before, captureState(), name);
            // Catches a failed GL call that leaves the captured state as it was.
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
            // Undoes the two pushes in reverse and ends with modelview current, as the next
            // round's setup expects.
            glPopMatrix();
            glMatrixMode(GL_PROJECTION);
            glPopMatrix();
            glMatrixMode(GL_MODELVIEW);
        }
    }
}

// The copies are filtered nearest: every effect samples them at texel
// centres, where the linear filter would take the same single texel. On a
// picture with no structure, the whole chain, the bands and the one-pixel
// blur must give every byte that linear copies give.
TEST_F(PostEffects, NearestCopiesGiveTheLinearFiltersPixels)
{
    const Picture picture = noisePicture();
    const FocusCamera cameras[] = {{"tilted", {6, 4, 12}, {0, 0, 0}, {0, 1, 0}},
                                   {"orbit corner", {11, 6, -7}, {0, 0, 0}, {0, 1, 0}},
                                   {"low and far", {-30, 2, 25}, {0, 0, 0}, {0, 1, 0}}};
    // Changes the filters of textures that already exist, so it must come after a run that has
    // created their storage. The comparison tells something just as long as copying into existing
    // storage leaves these filters alone.
    auto linearCopies = [&] {
        for (textures::Texture& copy : copies()) {
            glBindTexture(GL_TEXTURE_2D, copy.name);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        }
    };
    // Paints the picture before both effects, because the depth of field leaves its own result on
    // the screen, and returns what each of the two produced.
    auto effects = [&](const FocusCamera& c) {
        showPicture(picture);
        glLoadIdentity();
        gluLookAt(c.eye.x, c.eye.y, c.eye.z, c.target.x, c.target.y, c.target.z, c.up.x, c.up.y, c.up.z);
        textures::drawDepthOfField(copies(), testViewport);
        const Picture focus = readScreen();
        showPicture(picture);
        textures::buildBlurChain(copies(), 12, testViewport);
        return std::make_pair(focus, readScreen());
    };
    for (const FocusCamera& c : cameras) {
        SCOPED_TRACE(c.name);
        // The second run of the previous camera left linear filters behind. New copies let the
        // first run below create its textures with the filters the effects choose themselves.
        copies_ = std::make_unique<ScreenCopies>();
        const auto nearest = effects(c);
        linearCopies();
        const auto linear = effects(c);
        EXPECT_EQ(nearest.first.bytes, linear.first.bytes) << "the depth of field";
        EXPECT_EQ(nearest.second.bytes, linear.second.bytes) << "the chain of 12";
    }
}

// The frame's depth of field leaves out the chain's last blur, which the
// bands clear away: the copies and the picture must be those of the chain of
// 12 followed by the bands.
TEST_F(PostEffects, DepthOfFieldIsTheChainThenTheBands)
{
    const Picture picture = noisePicture();
    glLoadIdentity();
    gluLookAt(6, 4, 12, 0, 0, 0, 0, 1, 0);
    showPicture(picture);
    textures::buildBlurChain(copies(), 12, testViewport);
    textures::composeFocusBlur(copies(), testViewport);
    const Picture expected = readScreen();
    std::vector<Picture> expectedCopies;
    // The copies are read here because they are thrown away before the second half of the test.
    for (const textures::Texture& copy : copies()) expectedCopies.push_back(readTexture(copy));

    copies_ = std::make_unique<ScreenCopies>();   // nothing left from the chain above
    showPicture(picture);
    const GlState before = captureState();
    textures::drawDepthOfField(copies(), testViewport);
    expectSameState(before, captureState(), "after the depth of field");
    // Exact equality is asked for, since both ways should issue the same drawing wherever the
    // result is still visible.
    EXPECT_EQ(readScreen().bytes, expected.bytes);
    for (int k = 0; k < textures::screenCopyCount; ++k) {
        // Stops before readTexture on a copy with the wrong width, because that function sizes its
        // buffer from the recorded size.
        ASSERT_EQ(copies()[k].width, W) << k;
        EXPECT_EQ(readTexture(copies()[k]).bytes, expectedCopies[k].bytes) << k;
    }
}

// A copy whose storage was made at another viewport size is stretched over
// the viewport and sampled between texels: it must be drawn as the linear
// filter draws it.
TEST_F(PostEffects, StretchedCopyIsFilteredLinearly)
{
    // A quarter of the usual area, so the bytes are assigned again to match the new size.
    Picture small;
    small.width = W / 2;
    small.height = H / 2;
    small.bytes.assign(static_cast<size_t>(small.width * small.height * 4), 0);
    const Picture noise = noisePicture();
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x) small.set(x, y, noise.rgb(x, y));
    // Painted while the viewport still covers the whole window, as showPicture needs; the smaller
    // viewport is set afterwards.
    showPicture(small);
    textures::Texture& copy = copies()[0];
    setTestViewport(0, 0, W / 2, H / 2);
    textures::copyScreenTo(copy, testViewport);   // storage at half the size
    setTestViewport(0, 0, W, H);
    textures::copyScreenTo(copy, testViewport);   // too large for the storage: the copy keeps its pixels
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_VALUE)) << "GL refuses the larger copy";

    // Draws whichever texture it is given under the same conditions, so that differences in the
    // result come from the texture alone. The screen is read while the guards are still in force.
    auto drawStretched = [&](const textures::Texture& texture) {
        glClear(GL_COLOR_BUFFER_BIT);
        base::PixelSpaceGuard pixels(W, H);
        base::DisableGuard depth(GL_DEPTH_TEST);
        base::EnableGuard texturing(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture.name);
        // Two screen pixels span one texel here, so sampling points fall a quarter of a texel off
        // the centres and the two filters give different colours.
        textures::drawScreenQuad(testViewport, 1, 0);
        return readScreen();
    };
    const Picture drawn = drawStretched(copy);
    // The reference: the same pixels uploaded directly with linear filtering, never touched by
    // copyScreenTo.
    textures::Texture linear;
    uploadPicture(linear, small);
    const Picture expected = drawStretched(linear);
    EXPECT_EQ(drawn.bytes, expected.bytes);
    // Nearest texels would double every pixel; the linear mix does not.
    textures::Texture nearest;
    // The upload leaves this texture bound, so the two filter settings that follow apply to it.
    uploadPicture(nearest, small);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Shows that the picture can tell the filters apart; without this, the equality above could
    // hold whichever filter was used.
    EXPECT_NE(drawStretched(nearest).bytes, expected.bytes);
}

}  // namespace
