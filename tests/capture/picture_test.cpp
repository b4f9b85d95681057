#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "capture/frame_pixels.h"
#include "capture/frame_timing.h"
#include "capture/picture_compare.h"
#include "png/png_file.h"
#include "capture/scene_recorder.h"
#include "capture/soundtrack_capture.h"
#include "tests/support/gl_test_context.h"

// Frames of the whole demo at chosen times, drawn as the capture draws them
// (through the scene's own frame draw), against reference pictures kept in
// tests/capture/reference: the frames reduced 4 times (128 x 64), which keeps
// the files small and averages away the rasteriser's single-pixel
// differences, and a few parts of frames at their full size (128 x 64 pixels
// each), where what matters is finer than a reduced pixel or fills too little
// of the frame to move its level: a spark's glow, the softness the closing
// blur gives the letters, the depth-of-field's bands, the logo lettering's
// colours. A moved model, a
// missing layer, a wrong colour or a shift of the whole level still changes
// far more than the tolerance allows.
//
// INVITE_UPDATE_REFERENCES=1 rewrites the references from this build
// (look at them before committing). A failing frame is written, with its
// difference picture, into tests/capture/ under the build folder.

namespace {

// A part of the frame at full size; width 0 means the whole frame, reduced.
struct Part {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

struct Shot {
    const char* name;
    int32_t timeMs;
    Part part;
};

// One frame per part of the demo, in order of time, and frames at moments
// where each layer shows.
const Shot shots[] = {
    {"title_logo", 2000, {}},      // the logo fading in over grey
    {"titled_logo", 3990, {}},     // the logo fully opaque with its title line
    {"logo_lettering_detail", 3990, {40, 64, 128, 64}},   // its gradient and outline at full size
    {"models_sky", 8000, {}},      // the models swinging under the noise sky
    {"models_landing", 12000, {}}, // model1 on model3
    {"board_flyover", 20000, {}},  // the chrome board with its blur
    // The depth-of-field's soft far band down to the sharper pads.
    {"depth_of_field_detail", 20000, {300, 40, 128, 64}},
    {"chip_closeup", 28000, {}},
    // Sparks in flight on the board, letters in flight and at rest, the
    // closing blur over them and the depth-of-field's sharp and soft bands.
    {"sparks_and_letters", 40000, {}},
    {"sparks_detail", 40000, {320, 128, 128, 64}},
    {"letters_at_rest_detail", 40000, {176, 0, 128, 64}},
    {"letters_in_flight_detail", 40000, {192, 40, 128, 64}},
    {"first_text", 44000, {}},     // the first invitation text, sparks and letters
    {"second_text", 66000, {}},    // the second text, the orbit
};

constexpr int32_t reduction = 4;

// A part at full size is also held to its mean difference, since there a
// blur lost or added moves every pixel of a texture by a few levels (the
// depth-of-field missing: 9.8 levels); softpipe's largest on these parts is
// 2.6 (tests/capture/README.md).
capture::PictureTolerance toleranceFor(const Shot& shot)
{
    capture::PictureTolerance t;
    if (shot.part.width != 0) t.meanDifference = 4;
    return t;
}

std::string referencePath(const char* name)
{
    return std::string(INVITE_SOURCE_DIR) + "/tests/capture/reference/" + name + ".png";
}

// The part of an RGB picture (top row first) that a shot compares.
png::Picture partOf(const png::Picture& frame, const Part& part)
{
    if (part.width == 0) return capture::downsample(frame, reduction);
    png::Picture out;
    out.width = part.width;
    out.height = part.height;
    out.channels = frame.channels;
    const size_t rowBytes = static_cast<size_t>(part.width) * size_t(frame.channels);
    for (int32_t y = part.y; y < part.y + part.height; ++y) {
        const auto from = frame.pixels.begin() +
                          static_cast<std::ptrdiff_t>((static_cast<size_t>(y) * frame.width + part.x) * size_t(frame.channels));
        out.pixels.insert(out.pixels.end(), from, from + static_cast<std::ptrdiff_t>(rowBytes));
    }
    return out;
}

// Every channel of every pixel scaled by gain, rounded and held to 0..255.
png::Picture brightened(png::Picture p, double gain)
{
    for (uint8_t& v : p.pixels) v = static_cast<uint8_t>(std::clamp(std::lround(v * gain), 0L, 255L));
    return p;
}

std::string describe(const capture::PictureDifference& d, const capture::PictureTolerance& t)
{
    std::ostringstream s;
    s << d.fractionOff * 100 << "% of the pixels off by more than " << t.threshold << " (largest " << d.largest
      << ", mean " << d.mean << ", at most " << t.meanDifference << "); level shift R G B " << d.meanShift[0] << " " << d.meanShift[1] << " "
      << d.meanShift[2] << " at levels " << d.meanLevel[0] << " " << d.meanLevel[1] << " " << d.meanLevel[2]
      << " (at most " << t.meanShift << " + " << t.meanShare << " of the level), histogram " << d.histogramShift << " (at most "
      << t.histogramShift << ")";
    return s.str();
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
        ASSERT_TRUE(sound_.pullTo(capture::samplesThrough(t, capture::SoundtrackCapture::rate), samples_, error)) << error;
    }

    // The whole frame at t (later than the last one), RGB.
    png::Picture fullFrameAt(int32_t t)
    {
        pullThrough(t);
        EXPECT_EQ(recorder_.drawFrame(t), t);
        png::Picture frame;
        recorder_.readFrame(frame);
        return capture::dropAlpha(frame);
    }
    // The frame at t, reduced.
    png::Picture frameAt(int32_t t) { return capture::downsample(fullFrameAt(t), reduction); }

    capture::SoundtrackCapture sound_;   // outlives the scene, whose end fades the soundtrack out
    capture::SceneRecorder recorder_;
    std::vector<int16_t> samples_;
};

TEST_F(PictureTest, FramesMatchTheirReferences)
{
    const bool update = std::getenv("INVITE_UPDATE_REFERENCES") != nullptr;
    png::Picture full;
    int32_t drawnMs = -1;
    for (const Shot& shot : shots) {
        SCOPED_TRACE(::testing::Message() << shot.name << " at " << shot.timeMs << " ms");
        const capture::PictureTolerance tolerance = toleranceFor(shot);
        if (shot.timeMs != drawnMs) full = fullFrameAt(shot.timeMs), drawnMs = shot.timeMs;
        const png::Picture frame = partOf(full, shot.part);
        std::string error;
        const std::string path = referencePath(shot.name);
        if (update) {
            ASSERT_TRUE(png::writePng(path.c_str(), frame, 9, error)) << error;
        }
        png::Picture reference;
        ASSERT_TRUE(png::readPng(path.c_str(), reference, error)) << error;
        const capture::PictureDifference d = capture::comparePictures(frame, reference, tolerance.threshold);
        const bool match = capture::withinTolerance(d, tolerance);
        if (!match) {
            const std::string out = std::string(INVITE_BINARY_DIR) + "/tests/capture/" + shot.name;
            png::writePng((out + "_actual.png").c_str(), frame, 6, error);
            png::writePng((out + "_difference.png").c_str(), capture::differencePicture(frame, reference), 6, error);
        }
        EXPECT_TRUE(match) << describe(d, tolerance) << "; see " << INVITE_BINARY_DIR << "/tests/capture/"
                           << shot.name << "_actual.png";
        // The figures, for measuring how far another rasteriser lies from
        // the references (tests/capture/README.md).
        if (std::getenv("INVITE_PICTURE_FIGURES") != nullptr)
            std::printf("%s: %s\n", shot.name, describe(d, tolerance).c_str());
    }
}

// Every reference, and so every layer it shows, is held to its level: the
// frame made 5 % brighter or 5 % darker fails, although no pixel moves by
// more than 13 levels, far under the outlier threshold.
TEST_F(PictureTest, AFivePercentShiftOfTheLevelFailsEveryShot)
{
    png::Picture full;
    int32_t drawnMs = -1;
    for (const Shot& shot : shots) {
        SCOPED_TRACE(::testing::Message() << shot.name << " at " << shot.timeMs << " ms");
        const capture::PictureTolerance tolerance = toleranceFor(shot);
        if (shot.timeMs != drawnMs) full = fullFrameAt(shot.timeMs), drawnMs = shot.timeMs;
        png::Picture reference;
        std::string error;
        ASSERT_TRUE(png::readPng(referencePath(shot.name).c_str(), reference, error)) << error;
        for (double gain : {1.05, 0.95}) {
            const capture::PictureDifference d = capture::comparePictures(partOf(brightened(full, gain), shot.part), reference,
                                                        tolerance.threshold);
            EXPECT_FALSE(capture::withinTolerance(d, tolerance)) << "gain " << gain << ": " << describe(d, tolerance);
        }
    }
}

// The tolerance is no blanket: a tenth of a second of motion, or a colour
// gone wrong, fails the comparison in the real scene too.
TEST_F(PictureTest, MotionOrAWrongColourFailsTheComparison)
{
    const capture::PictureTolerance tolerance;
    std::string error;
    const struct {
        const char* reference;
        int32_t timeMs;
    } moved[] = {{"models_landing", 12100}, {"chip_closeup", 28100}};
    for (const auto& m : moved) {
        png::Picture reference;
        ASSERT_TRUE(png::readPng(referencePath(m.reference).c_str(), reference, error)) << error;
        const capture::PictureDifference d = capture::comparePictures(frameAt(m.timeMs), reference, tolerance.threshold);
        EXPECT_FALSE(capture::withinTolerance(d, tolerance)) << m.reference << ": " << d.fractionOff;
    }
    png::Picture reference;
    ASSERT_TRUE(png::readPng(referencePath("first_text").c_str(), reference, error)) << error;
    png::Picture frame = frameAt(44000);
    EXPECT_TRUE(capture::withinTolerance(capture::comparePictures(frame, reference, tolerance.threshold), tolerance));
    for (size_t i = 0; i < frame.pixels.size(); i += 3) std::swap(frame.pixels[i], frame.pixels[i + 2]);
    EXPECT_FALSE(capture::withinTolerance(capture::comparePictures(frame, reference, tolerance.threshold), tolerance));
}

}  // namespace
