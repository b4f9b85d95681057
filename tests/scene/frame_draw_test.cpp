/*
 * Draws single frames of the whole demo at chosen times and checks what each leaves behind in
 * OpenGL and in the scene. The fixture builds the scene once a GL context is up and silences its
 * music, so the time handed in is the time drawn. One test compares GL state before and after
 * frames from the title to the endless orbit. The others watch the screen copies and the caption
 * letters, which stay once made, so their frames must be drawn in time order.
 */
#include "scene/demo_scene.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "base/gl.h"
#include "shell/frame_clock.h"
#include "base/gl_defaults.h"
#include "tests/support/gl_test_context.h"
#include "timeline/captions.h"
#include "timeline/timeline.h"

namespace {

// Capabilities a drawing step may switch; all must be as the frame loop left them.
constexpr GLenum watchedCapabilities[] = {GL_DEPTH_TEST, GL_TEXTURE_2D, GL_BLEND, GL_LIGHTING, GL_CULL_FACE,
                                          GL_ALPHA_TEST, GL_COLOR_MATERIAL, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T,
                                          GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_FOG};

// What is compared around a frame. Capabilities, stack depths and projection must come back
// unchanged; the modelview matrix is instead checked against the timeline's view, because the
// frame leaves its camera there.
struct FrameState {
    std::array<bool, std::size(watchedCapabilities)> capabilities{};
    GLint matrixMode = 0, modelviewDepth = 0, projectionDepth = 0;
    std::array<GLfloat, 16> projection{};
    std::array<GLfloat, 16> modelview{};
};

FrameState captureFrameState()
{
    FrameState s;
    for (size_t i = 0; i < std::size(watchedCapabilities); ++i) s.capabilities[i] = glIsEnabled(watchedCapabilities[i]) == GL_TRUE;
    glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.modelviewDepth);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &s.projectionDepth);
    glGetFloatv(GL_PROJECTION_MATRIX, s.projection.data());
    glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview.data());
    return s;
}

// The view matrix the frame's look-at makes: identity while eye and target coincide.
std::array<GLfloat, 16> expectedView(int32_t timeMs, float h)
{
    // The modelview stack must be the current one when this is called, since the push, load and
    // pop below act on whichever stack is selected. Pushing and popping leaves the caller's matrix
    // as it was.
    const timeline::TimelineState s = timeline::evaluateTimeline(timeMs, h);
    glPushMatrix();
    glLoadIdentity();
    if (!(s.eye == s.target)) gluLookAt(s.eye.x, s.eye.y, s.eye.z, s.target.x, s.target.y, s.target.z, 0, 1, 0);
    std::array<GLfloat, 16> m{};
    glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
    glPopMatrix();
    return m;
}

class FrameDraw : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone. Without this check
        // the GL calls below would run although the context may not exist.
        if (HasFatalFailure()) return;
        base::applyGlDefaults();
        base::setViewport(0, 0, 512, 256);
        scene_ = std::make_unique<scene::DemoScene>();
        // No soundtrack: the frame clock's time is the demo time.
        scene_->music.channel = 0;
    }
    void TearDown() override
    {
        // The scene holds GL textures, so it goes while the base fixture is still up.
        scene_.reset();
        GlTest::TearDown();
    }

    // One frame as the frame loop makes it.
    int32_t drawAt(int32_t timeMs) { return scene::drawLoopFrame(*scene_, 512, 256, timeMs); }

    // Held by pointer because it cannot be built along with the fixture: its textures need the
    // context that SetUp makes first.
    std::unique_ptr<scene::DemoScene> scene_;
};

TEST_F(FrameDraw, GivesBackTheStateItFoundInEveryScene)
{
    struct Scene {
        int32_t timeMs;
        const char* what;
    };
    const Scene scenes[] = {
        {2000, "title overlay only"},          {4500, "sky and model1 behind the titled logo"},
        {7400, "model1 and model3 bounce"},    {12000, "sky spin"},
        {15500, "board seen steeply"},         {19000, "board orbit with depth of field"},
        {21800, "model3 holds the landing"},   {24500, "sky spin, model1 alone"},
        {27000, "model5 rises"},               {29000, "model1 lands on model5"},
        {31000, "sky spin over both"},         {33000, "board returns, models fly in"},
        {34000, "letters listed, closing blur"}, {37500, "letters in flight"},
        {45000, "first caption spelled"},      {52000, "second caption table"},
        {62000, "endless orbit"},
    };
    for (const Scene& s : scenes) {
        SCOPED_TRACE(testing::Message() << s.timeMs << " ms: " << s.what);
        // The previous frame left its camera in the modelview matrix; each case starts again from
        // the identity so that no earlier view carries over.
        glLoadIdentity();
        const FrameState before = captureFrameState();
        const int32_t drawn = drawAt(s.timeMs);
        const FrameState after = captureFrameState();
        EXPECT_EQ(drawn, s.timeMs) << "without a soundtrack the time drawn is the time handed in";
        for (size_t i = 0; i < std::size(watchedCapabilities); ++i) {
            EXPECT_EQ(after.capabilities[i], before.capabilities[i]) << "capability 0x" << std::hex << watchedCapabilities[i];
        }
        // Compared with the constant and not with the earlier mode, because expectedView below
        // relies on the modelview stack being selected.
        EXPECT_EQ(after.matrixMode, GL_MODELVIEW);
        EXPECT_EQ(after.modelviewDepth, before.modelviewDepth);
        EXPECT_EQ(after.projectionDepth, before.projectionDepth);
        EXPECT_EQ(after.projection, before.projection);
        // The timeline needs model3's height to place the camera, so the same extent the scene
        // loaded is handed in.
        const std::array<GLfloat, 16> view = expectedView(s.timeMs, scene_->model3.extent.y);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(after.modelview[i], view[i], 1e-4f) << "view element " << i;
    }
}

TEST_F(FrameDraw, DepthOfFieldRunsOnlyWhileTheBoardIsSeenNearlyLevel)
{
    struct Case {
        int32_t timeMs;
        const char* what;
        bool runs;
    };
    // In time order: once made, the copies' storage stays.
    const Case cases[] = {{7400, "level camera, no board", false},
                          {15500, "board seen steeply", false},
                          {17600, "board seen about 43 degrees down", false},
                          {17780, "board seen about 36 degrees down", true},
                          {19000, "board seen nearly level", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.timeMs << " ms: " << c.what);
        drawAt(c.timeMs);
        // The view's up axis, as the frame's condition reads it, is clearly
        // on the expected side of the 0.8 bound.
        GLfloat view[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, view);
        // OpenGL stores matrices by column, so element 5 is the vertical part of the view's up
        // axis: the cosine of the camera's downward tilt. At 43 degrees it is about 0.73, which is
        // 0.27 from 1 and too steep; at 36 degrees it is about 0.81, which is 0.19 from 1 and
        // level enough.
        const bool level = std::fabs(view[5] - 1) < 0.2f;
        // Keeps each case clear of the bound, so that rounding cannot decide it. A timeline change
        // that brings a camera too close fails here first.
        EXPECT_GT(std::fabs(std::fabs(view[5] - 1) - 0.2f), 0.005f);
        // At 7400 ms the camera is level but no board is drawn, so the effect stays off although
        // the angle alone would allow it.
        if (c.timeMs != 7400) {
            EXPECT_EQ(level, c.runs);
        }
        // The copies take the viewport's size, 512 by 256, when the effect first runs; until then
        // their width and height are 0.
        for (const textures::Texture& copy : scene_->screenCopies) {
            EXPECT_EQ(copy.width, c.runs ? 512 : 0);
            EXPECT_EQ(copy.height, c.runs ? 256 : 0);
        }
    }
    EXPECT_TRUE(scene_->letters.empty()) << "no closing blur before the captions";
}

TEST_F(FrameDraw, LettersExistFromTheFirstCaptionOnAndGetTheClosingBlur)
{
    drawAt(33000);
    EXPECT_TRUE(scene_->letters.empty());
    // At 34 s the camera is level enough for the depth of field too; the
    // copy that the closing blur uses has storage either way.
    drawAt(34000);
    // All 67 letters are made in a single frame, well before the first caption is spelled at 45 s,
    // and not caption by caption.
    EXPECT_EQ(scene_->letters.size(), 17u + 23u + 12u + 15u);
    EXPECT_EQ(scene_->screenCopies[0].width, 512);
}

}  // namespace
