// The letters' own colour in whole frames: every pixel where a letter shows
// is compared, channel by channel, with what the letters' warm gold (255 212
// 143 of 255, a white highlight) gives under the frame's own lights and
// camera. The expected picture is drawn here, after the frame, from the same
// glyphs at the same poses with this test's own material, through the
// frame's depth (so only what the frame shows of them counts), and put
// through the frame's one-pixel closing blur; the frame's pixels must match
// it where a pixel and its four neighbours are all letter.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/gl.h"
#include "base/gl_defaults.h"
#include "scene/demo_scene.h"
#include "shell/frame_clock.h"
#include "tests/support/gl_test_context.h"
#include "timeline/captions.h"
#include "timeline/letter_placement.h"
#include "timeline/outline_font.h"
#include "timeline/timeline.h"

namespace {

constexpr int width = 512, height = 256;
// The gold the letters are given, and their highlight.
constexpr GLfloat gold[4] = {255 / 255.0f, 212 / 255.0f, 143 / 255.0f, 1.0f};
constexpr GLfloat white[4] = {1, 1, 1, 1};

// How far the frame's letter pixels may lie from the expected ones, as the
// mean of each channel's difference (levels of 255) over a frame's letter
// pixels; a letter gold 5 % lower in one channel is 7 to 10 levels off.
// Measured on the letter pixels of these frames: within one rasteriser the
// difference is the rounding of the blur's quarter-strength copies, up to
// 0.8 on a channel's mean (1.0 on the 48 pixels of a lone letter), on Mesa's
// llvmpipe, which the Windows build draws through under Wine as well (its
// texel hashes are the Linux build's); the same frames drawn through the
// gl11 layer, as the browser build draws them, lie within 1.4 of Mesa's.
constexpr double meanTolerance = 2.0;

using Pixels = std::vector<uint8_t>;

Pixels readFrame()
{
    Pixels p(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
}

struct Shown {
    int letters = 0;   // letters drawn
    int flying = 0;    // of them, on their way to their place
};

// The frame's letters again, as the frame placed them, over the frame's
// depth: lit with the gold (lit) or flat white (for where they are).
Shown drawLettersAgain(const scene::DemoScene& scene, int32_t timeMs, bool lit)
{
    const timeline::TimelineState s = timeline::evaluateTimeline(timeMs, scene.model3.extent.y);
    const base::Vec3 start = s.model5Follows ? s.model1Pos : s.model5Pos;
    GLfloat view[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, view);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);   // the same fragments as the frame's, where they won
    glDepthMask(GL_FALSE);
    if (lit) {
        glEnable(GL_LIGHTING);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, gold);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
    } else {
        glDisable(GL_LIGHTING);
        glColor4f(1, 1, 1, 1);
    }
    Shown shown;
    const int32_t rows = scene.board.tracePaths.rows;
    for (size_t k = 0; rows >= 1 && k < scene.letters.size(); ++k) {
        const timeline::LetterRecord& letter = scene.letters[k];
        if (letter.character == ' ') continue;
        const float length = scene.board.pathLength(timeline::pathSlot(k, rows));
        const float d = timeline::letterDistance(letter, timeMs);
        const timeline::LetterPose pose = timeline::placeLetter(letter, timeMs, length, view, start);
        if (d < 0.0f || !pose.shown) continue;
        ++shown.letters;
        if (timeline::flightWeight(d, length) < 1.0f) ++shown.flying;
        glPushMatrix();
        glTranslatef(pose.translation.x, pose.translation.y, pose.translation.z);
        glMultMatrixf(pose.facing);
        glRotatef(pose.rockDegrees, 1.0f, 0.0f, 0.0f);
        timeline::drawGlyph(scene.font, static_cast<unsigned char>(letter.character));
        glPopMatrix();
    }
    glPopAttrib();
    return shown;
}

struct Comparison {
    Shown shown;
    int pixels = 0;                       // letter pixels compared
    std::array<double, 3> meanDiff{};     // frame minus expected, per channel
    std::array<double, 3> expectedMean{};
};

// Frame minus expected at every pixel whose four neighbours, like itself,
// are letter: the closing blur gives each pixel the mean of its four
// neighbours, so the expected pixel is that mean of the gold drawn here.
Comparison compare(const Pixels& frame, const Pixels& mask, const Pixels& expected, Shown shown)
{
    Comparison c;
    c.shown = shown;
    auto at = [](int x, int y) { return (static_cast<size_t>(y) * width + x) * 4; };
    auto letter = [&](int x, int y) { return mask[at(x, y)] > 0; };
    for (int y = 1; y + 1 < height; ++y) {
        for (int x = 1; x + 1 < width; ++x) {
            if (!letter(x, y) || !letter(x - 1, y) || !letter(x + 1, y) || !letter(x, y - 1) || !letter(x, y + 1)) continue;
            ++c.pixels;
            for (int ch = 0; ch < 3; ++ch) {
                const double e = (expected[at(x - 1, y) + ch] + expected[at(x + 1, y) + ch] + expected[at(x, y - 1) + ch] +
                                  expected[at(x, y + 1) + ch]) / 4.0;
                c.meanDiff[ch] += frame[at(x, y) + ch] - e;
                c.expectedMean[ch] += e;
            }
        }
    }
    for (int ch = 0; ch < 3; ++ch) {
        c.meanDiff[ch] /= std::max(1, c.pixels);
        c.expectedMean[ch] /= std::max(1, c.pixels);
    }
    return c;
}

class LetterColour : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        if (HasFatalFailure()) return;
        base::applyGlDefaults();
        base::setViewport(0, 0, width, height);
        scene_ = std::make_unique<scene::DemoScene>();
        scene_->music.channel = 0;   // no soundtrack: the clock's time is the demo time
    }
    void TearDown() override
    {
        scene_.reset();
        GlTest::TearDown();
    }

    Comparison frameAt(int32_t timeMs)
    {
        scene::drawLoopFrame(*scene_, width, height, timeMs);
        const Pixels frame = readFrame();
        // The frame leaves its view, its lights and the material state the
        // letters were drawn over as they were.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        drawLettersAgain(*scene_, timeMs, false);
        const Pixels mask = readFrame();
        glClear(GL_COLOR_BUFFER_BIT);
        const Shown shown = drawLettersAgain(*scene_, timeMs, true);
        const Pixels expected = readFrame();
        return compare(frame, mask, expected, shown);
    }

    std::unique_ptr<scene::DemoScene> scene_;
};

TEST_F(LetterColour, LettersShowTheirGoldWhereTheyFlyAndWhereTheyRest)
{
    struct Case {
        int32_t timeMs;
        const char* what;
        bool flying;   // some letter is on its way
        int minimumPixels;
    };
    const Case cases[] = {
        {37100, "the first letter in flight", true, 40},
        {42300, "the first line resting, the second flying in", true, 200},
        {45000, "the first caption spelled out", false, 400},
        {62000, "the second caption, its last letters flying in", true, 400},
        {70000, "the second caption resting in the orbit", false, 400},
    };
    std::printf("drawn by %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.timeMs << " ms: " << c.what);
        const Comparison r = frameAt(c.timeMs);
        std::printf("%6d ms: %d letters (%d flying), %d pixels, expected mean %.1f %.1f %.1f, frame minus expected "
                    "%+.2f %+.2f %+.2f\n",
                    c.timeMs, r.shown.letters, r.shown.flying, r.pixels, r.expectedMean[0], r.expectedMean[1],
                    r.expectedMean[2], r.meanDiff[0], r.meanDiff[1], r.meanDiff[2]);
        ASSERT_GT(r.shown.letters, 0) << "no letter shows at this time";
        EXPECT_EQ(r.shown.flying > 0, c.flying) << r.shown.flying << " letters in flight";
        ASSERT_GE(r.pixels, c.minimumPixels) << "too few letter pixels to judge their colour";
        // The expected pixels are gold, not some other colour the letters
        // might be drawn in as well: red above green above blue.
        EXPECT_GT(r.expectedMean[0], r.expectedMean[2] + 20);
        const char* channel[3] = {"red", "green", "blue"};
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_LE(std::abs(r.meanDiff[ch]), meanTolerance) << channel[ch] << " off by " << r.meanDiff[ch] << " levels";
    }
}

}  // namespace
