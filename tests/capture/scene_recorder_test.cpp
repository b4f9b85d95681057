#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/frame_pixels.h"
#include "capture/frame_timing.h"
#include "capture/scene_recorder.h"
#include "capture/soundtrack_capture.h"
#include "base/gl.h"
#include "shell/frame_clock.h"
#include "base/gl_defaults.h"
#include "base/program_records.h"
#include "tests/support/gl_test_context.h"

namespace {

class SceneRecorderTest : public GlTest {};

// GL's row 0 is the bottom of the window; the capture's pictures start with
// the top row.
TEST_F(SceneRecorderTest, FramesAreReadTopRowFirst)
{
    glViewport(0, 0, 512, 256);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 512, 64);  // the bottom quarter
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, 0, 8, 256);   // the left edge
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    png::Picture frame;
    capture::readFramePixels(512, 256, frame);
    ASSERT_EQ(frame.width, 512);
    ASSERT_EQ(frame.height, 256);
    ASSERT_EQ(frame.pixels.size(), 512u * 256u * 4u);
    auto pixel = [&](int x, int y) {
        const uint8_t* p = &frame.pixels[static_cast<size_t>((y * 512 + x) * 4)];
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    };
    EXPECT_EQ(pixel(100, 0), 0x0000FFu);    // top: red
    EXPECT_EQ(pixel(100, 191), 0x0000FFu);
    EXPECT_EQ(pixel(100, 192), 0xFF0000u);  // bottom quarter: blue
    EXPECT_EQ(pixel(100, 255), 0xFF0000u);
    EXPECT_EQ(pixel(0, 0), 0x00FF00u);      // left edge: green, top to bottom
    EXPECT_EQ(pixel(7, 255), 0x00FF00u);
    EXPECT_EQ(pixel(8, 255), 0xFF0000u);
}

// The recorder makes the shell's steps with the time handed in, the sound
// pulled up to it as the capture pulls it: the clock holds that time during
// the draw and the viewport covers the window again.
TEST_F(SceneRecorderTest, LoopFramesRunAtTheTimeHandedIn)
{
    capture::SoundtrackCapture sound;
    std::string error;
    ASSERT_TRUE(sound.open(error)) << error;
    capture::SceneRecorder recorder;
    ASSERT_TRUE(recorder.build(512, 256, 1500));
    sound.follow(recorder.music());
    std::vector<int16_t> samples;
    GLint built[4] = {};
    glGetIntegerv(GL_VIEWPORT, built);
    EXPECT_EQ(built[2], 512);
    EXPECT_EQ(built[3], 256);
    recorder.drawFirst();
    EXPECT_EQ(recorder.framesDrawn(), 1);

    for (int32_t t : {1500, 1516, 1533, 40000}) {
        ASSERT_TRUE(sound.pullTo(capture::samplesThrough(t, capture::SoundtrackCapture::rate), samples, error)) << error;
        base::setViewport(0, 0, 10, 10);
        EXPECT_EQ(recorder.drawFrame(t), t);
        GLint box[4] = {};
        glGetIntegerv(GL_VIEWPORT, box);
        EXPECT_EQ(box[2], 512);
        EXPECT_EQ(box[3], 256);
    }
    EXPECT_EQ(recorder.framesDrawn(), 5);
    recorder.destroy();
    EXPECT_EQ(recorder.scene(), nullptr);
}

}  // namespace
