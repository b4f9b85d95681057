/*
 * Exercises three pieces of the shell without opening a window: how TextBuffer grows and cuts, how
 * advanceFrameClock measures time, and how changeDisplayMode falls back. The last two take the
 * function they call as an argument, so fakes stand in for the timer and the display driver. The
 * fakes keep their script and their record in globals, which each test sets up again before it
 * uses them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/display_mode.h"
#include "shell/frame_clock.h"
#include "shell/gl_window.h"
#include "shell/text_buffer.h"

TEST(TextBuffer, CapacityIsAWholeMultipleOfTheGrowth)
{
    // Lengths round up to 256s: 257 needs two (512) and 600 needs three (768). The terminating
    // zero is not counted, as 256 characters still give 256, and an empty text allocates nothing.
    struct Case {
        int32_t n, capacity;
    } cases[] = {{0, 0}, {1, 256}, {256, 256}, {257, 512}, {600, 768}};
    for (const Case& c : cases) {
        std::string text(static_cast<size_t>(c.n), 'x');
        TextBuffer b(text.c_str());
        EXPECT_EQ(b.capacity, c.capacity) << c.n;
        EXPECT_EQ(b.length, c.n);
        EXPECT_EQ(b.data == nullptr, c.n == 0) << c.n;
    }
}

TEST(TextBuffer, CopyToCutsAndTerminates)
{
    std::string text(300, 'a');
    TextBuffer b(text.c_str());
    char out[256];
    // 256 bytes leave room for 255 characters and the terminating zero, so 45 of the 300 are cut.
    b.copyTo(out, sizeof out);
    EXPECT_EQ(std::string(out), std::string(255, 'a'));
    TextBuffer same(text.c_str());
    TextBuffer other("b");
    EXPECT_TRUE(b.equals(same));
    EXPECT_FALSE(b.equals(other));
    TextBuffer empty("");
    // The empty buffer has null data, yet it must still write the terminator: out[0] holds an 'a'
    // from the copy above.
    empty.copyTo(out, sizeof out);
    EXPECT_EQ(out[0], 0);
}

namespace {
std::vector<uint32_t> readings;
size_t nextReading = 0;
// Does not check for the end of the list, so a test must supply a reading for every call the clock
// makes.
uint32_t fakeTimer() { return readings[nextReading++]; }
}  // namespace

TEST(FrameClock, FirstLoopFrameStartsOnATickEdge)
{
    FrameClock clock;
    // Frame 1 begins at 1000, reads on past two more 1000s and starts at 1001, four readings in
    // all. Frame 2 takes the fifth: 1500 - 1001 = 499.
    readings = {1000, 1000, 1000, 1001, 1500};
    nextReading = 0;
    // A leftover value, to show that the first frame sets the time to 0.
    clock.timeMs = 77;
    advanceFrameClock(clock, 1, fakeTimer);
    EXPECT_EQ(clock.timeMs, 0);
    EXPECT_EQ(clock.startTick, 1001u) << "the first reading that differs from the one the frame began with";
    EXPECT_EQ(nextReading, 4u);
    advanceFrameClock(clock, 2, fakeTimer);
    EXPECT_EQ(clock.timeMs, 499);

    // The timer wraps at 2^32; the difference still counts forward.
    readings = {5u, 0xFFFFFFF0u, 0xFFFFFFF0u, 0xFFFFFFF1u, 10u};
    // Skips the leading 5. The edge is found at 0xFFFFFFF1, which is 15 short of the wrap, so a
    // reading of 10 gives 15 + 10 = 25.
    nextReading = 1;
    advanceFrameClock(clock, 1, fakeTimer);
    advanceFrameClock(clock, 2, fakeTimer);
    EXPECT_EQ(clock.timeMs, 25);
}

namespace {
std::vector<platform::DisplayMode> modeCalls;
int refuseAll(const platform::DisplayMode* mode, uint32_t)
{
    // Keeps a copy, so the first request stays on record even if the caller changes the same
    // struct for its retry.
    modeCalls.push_back(*mode);
    return platform::displayChangeFailed;
}
int refuseWithFrequency(const platform::DisplayMode* mode, uint32_t)
{
    modeCalls.push_back(*mode);
    return (mode->fields & platform::displayField::frequency) ? platform::displayChangeFailed
                                                              : platform::displayChangeSuccessful;
}
}  // namespace

TEST(DisplayMode, RefusedRateIsRetriedOnceWithoutIt)
{
    GlWindow w;
    modeCalls.clear();
    EXPECT_EQ(changeDisplayMode(w, refuseWithFrequency), 1);
    ASSERT_EQ(modeCalls.size(), 2u);
    EXPECT_EQ(modeCalls[0].frequency, 100u);
    EXPECT_NE(modeCalls[0].fields & platform::displayField::frequency, 0u);
    EXPECT_EQ(modeCalls[0].size, 156u);
    EXPECT_EQ(modeCalls[0].bitsPerPixel, 32u);
    EXPECT_EQ(modeCalls[0].width, 512u);
    EXPECT_EQ(modeCalls[1].fields & platform::displayField::frequency, 0u);
    // The rate that was refused is cleared in the window record as well, not just left out of the
    // request.
    EXPECT_EQ(w.refreshRate, 0);

    modeCalls.clear();
    GlWindow w2;
    EXPECT_EQ(changeDisplayMode(w2, refuseAll), 0);
    EXPECT_EQ(modeCalls.size(), 2u);

    modeCalls.clear();
    GlWindow w3;
    w3.refreshRate = 0;
    EXPECT_EQ(changeDisplayMode(w3, refuseAll), 0);
    EXPECT_EQ(modeCalls.size(), 1u) << "with no rate a refusal gives up at once";
}
