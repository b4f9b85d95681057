#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "capture/frame_pixels.h"
#include "capture/frame_timing.h"
#include "capture/picture_compare.h"
#include "png/png_file.h"
#include "capture/scene_recorder.h"
#include "capture/soundtrack_capture.h"
#include "tests/support/gl_test_context.h"

// Frames of the whole demo at chosen times, drawn as the capture draws them,
// against reference pictures kept in tests/capture/reference: the frames
// reduced 4 times (128 x 64), which keeps the files small and averages away
// the rasteriser's single-pixel differences. A moved model, a missing effect
// or a wrong colour still changes far more than the tolerance allows.
//
// INVITE_UPDATE_REFERENCES=1 rewrites the references from this build
// (look at them before committing). A failing frame is written, with its
// difference picture, into tests/capture/ under the build folder.

namespace {

struct Shot {
    const char* name;
    int32_t timeMs;
};

// One frame per part of the demo, in order of time.
const Shot shots[] = {
    {"title_logo", 2000},      // the logo fading in over grey
    {"models_sky", 8000},      // the models swinging under the noise sky
    {"models_landing", 12000}, // model1 on model3
    {"board_flyover", 20000},  // the chrome board with its blur
    {"chip_closeup", 28000},
    {"first_text", 44000},     // the first invitation text, sparks and letters
    {"second_text", 66000},    // the second text, the orbit
};

constexpr int32_t reduction = 4;

std::string referencePath(const char* name)
{
    return std::string(INVITE_SOURCE_DIR) + "/tests/capture/reference/" + name + ".png";
}

class PictureTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        std::string error;
        ASSERT_TRUE(sound_.open(error)) << error;
        ASSERT_TRUE(recorder_.build(512, 256, 0)) << "a data file is missing";
        sound_.follow(recorder_.music());
        ASSERT_NE(sound_.channel(), 0u) << "no soundtrack";
        pullThrough(0);
        recorder_.drawFirst();
    }
    void TearDown() override
    {
        recorder_.destroy();
        sound_.close();
        GlTest::TearDown();
    }

    void pullThrough(int32_t t)
    {
        std::string error;
        samples_.clear();
        ASSERT_TRUE(sound_.pullTo(samplesThrough(t, SoundtrackCapture::rate), samples_, error)) << error;
    }

    // The frame at t (later than the last one), reduced.
    Picture frameAt(int32_t t)
    {
        pullThrough(t);
        EXPECT_EQ(recorder_.drawFrame(t), t);
        Picture frame;
        recorder_.readFrame(frame);
        return downsample(dropAlpha(frame), reduction);
    }

    SoundtrackCapture sound_;   // outlives the scene, whose end fades the soundtrack out
    SceneRecorder recorder_;
    std::vector<int16_t> samples_;
};

TEST_F(PictureTest, FramesMatchTheirReferences)
{
    const bool update = std::getenv("INVITE_UPDATE_REFERENCES") != nullptr;
    const PictureTolerance tolerance;
    for (const Shot& shot : shots) {
        SCOPED_TRACE(::testing::Message() << shot.name << " at " << shot.timeMs << " ms");
        const Picture frame = frameAt(shot.timeMs);
        std::string error;
        const std::string path = referencePath(shot.name);
        if (update) {
            ASSERT_TRUE(writePng(path.c_str(), frame, 9, error)) << error;
        }
        Picture reference;
        ASSERT_TRUE(readPng(path.c_str(), reference, error)) << error;
        const PictureDifference d = comparePictures(frame, reference, tolerance.threshold);
        const bool match = withinTolerance(d, tolerance);
        if (!match) {
            const std::string out = std::string(INVITE_BINARY_DIR) + "/tests/capture/" + shot.name;
            writePng((out + "_actual.png").c_str(), frame, 6, error);
            writePng((out + "_difference.png").c_str(), differencePicture(frame, reference), 6, error);
        }
        EXPECT_TRUE(match) << d.fractionOff * 100 << "% of the pixels off by more than " << tolerance.threshold
                           << " (largest " << d.largest << ", mean " << d.mean << "); see " << INVITE_BINARY_DIR
                           << "/tests/capture/" << shot.name << "_actual.png";
    }
}

// The tolerance is no blanket: a tenth of a second of motion, or a colour
// gone wrong, fails the comparison in the real scene too.
TEST_F(PictureTest, MotionOrAWrongColourFailsTheComparison)
{
    const PictureTolerance tolerance;
    std::string error;
    const struct {
        const char* reference;
        int32_t timeMs;
    } moved[] = {{"models_landing", 12100}, {"chip_closeup", 28100}};
    for (const auto& m : moved) {
        Picture reference;
        ASSERT_TRUE(readPng(referencePath(m.reference).c_str(), reference, error)) << error;
        const PictureDifference d = comparePictures(frameAt(m.timeMs), reference, tolerance.threshold);
        EXPECT_FALSE(withinTolerance(d, tolerance)) << m.reference << ": " << d.fractionOff;
    }
    Picture reference;
    ASSERT_TRUE(readPng(referencePath("first_text").c_str(), reference, error)) << error;
    Picture frame = frameAt(44000);
    EXPECT_TRUE(withinTolerance(comparePictures(frame, reference, tolerance.threshold), tolerance));
    for (size_t i = 0; i < frame.pixels.size(); i += 3) std::swap(frame.pixels[i], frame.pixels[i + 2]);
    EXPECT_FALSE(withinTolerance(comparePictures(frame, reference, tolerance.threshold), tolerance));
}

}  // namespace
