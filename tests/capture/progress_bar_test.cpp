#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/capture_options.h"
#include "capture/progress_bar.h"

namespace {

TEST(ProgressBar, LineShowsShareFramesTimeAndRate)
{
    EXPECT_EQ(capture::formatProgress(270, 600, 4500, 5.6, 20), "[#########...........]  45%  270/600 frames  4.500 s  48.2 frames/s");
    EXPECT_EQ(capture::formatProgress(0, 600, 0, 0.0, 4), "[....]   0%  0/600 frames  0.000 s  0.0 frames/s");
    EXPECT_EQ(capture::formatProgress(600, 600, 10000, 2.0, 4), "[####] 100%  600/600 frames  10.000 s  300.0 frames/s");
}

// Segments finishing out of order: the frames count every finished one,
// the time only those done from the first on, so it never goes back.
TEST(SegmentProgress, TimeIsThatOfTheFramesDoneWithoutAGap)
{
    capture::CapturePlan plan;
    plan.startMs = 10000;
    plan.endMs = 20000;
    plan.fps = 60;
    const std::vector<capture::Segment> segments = capture::splitRange(plan, 4);
    ASSERT_EQ(segments.size(), 4u);
    capture::SegmentProgress progress(segments, plan.startMs);
    EXPECT_EQ(progress.framesDone(), 0);
    EXPECT_EQ(progress.doneThroughMs(), 10000);
    const struct {
        size_t finished;
        int64_t frames;
        int32_t throughMs;
    } steps[] = {
        {2, 150, 10000},   // the third first: nothing done from the start yet
        {1, 300, 10000},
        {1, 300, 10000},   // told twice: counted once
        {0, 450, 17500},   // the first three now follow each other
        {3, 600, 20000},
    };
    int32_t shown = progress.doneThroughMs();
    for (const auto& s : steps) {
        progress.finished(s.finished);
        EXPECT_EQ(progress.framesDone(), s.frames) << "after segment " << s.finished;
        EXPECT_EQ(progress.doneThroughMs(), s.throughMs) << "after segment " << s.finished;
        EXPECT_GE(progress.doneThroughMs(), shown);
        shown = progress.doneThroughMs();
    }
}

}  // namespace
