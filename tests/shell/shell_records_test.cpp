#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/display_mode.h"
#include "shell/frame_clock.h"
#include "shell/text_buffer.h"

using shell::advanceFrameClock;
using shell::changeDisplayMode;

TEST(TextBuffer, CapacityIsAWholeMultipleOfTheGrowth)
{
    // Growth goes in steps of 256: 257 characters take two steps (512), 600 take three (768).
    // Exactly 256 stays at 256, so capacity counts no terminator, and an empty text has no
    // storage.
    struct Case {
        int32_t n, capacity;
    } cases[] = {{0, 0}, {1, 256}, {256, 256}, {257, 512}, {600, 768}};
    for (const Case& c : cases) {
        std::string text(static_cast<size_t>(c.n), 'x');
        shell::TextBuffer b(text.c_str());
        EXPECT_EQ(b.capacity, c.capacity) << c.n;
        EXPECT_EQ(b.length, c.n);
        EXPECT_EQ(b.data == nullptr, c.n == 0) << c.n;
    }
}

TEST(TextBuffer, CopyToCutsAndTerminates)
{
    std::string text(300, 'a');
    shell::TextBuffer b(text.c_str());
    char out[256];
    b.copyTo(out, sizeof out);
    EXPECT_EQ(std::string(out), std::string(255, 'a'));
    shell::TextBuffer same(text.c_str());
    shell::TextBuffer other("b");
    EXPECT_TRUE(b.equals(same));
    EXPECT_FALSE(b.equals(other));
    // out still holds the 255 letters from the first copy, so the zero shows that a buffer with
    // null data still writes a terminator.
    shell::TextBuffer empty("");
    empty.copyTo(out, sizeof out);
    EXPECT_EQ(out[0], 0);
}

namespace {
std::vector<uint32_t> readings;
size_t nextReading = 0;
// Each call uses up one reading with no bounds check, so a test must supply as many as the clock
// will take.
uint32_t fakeTimer() { return readings[nextReading++]; }
}  // namespace

TEST(FrameClock, FirstLoopFrameStartsOnATickEdge)
{
    base::FrameClock clock;
    readings = {1000, 1000, 1000, 1001, 1500};
    nextReading = 0;
    // A stale value, so that the zero below proves the first frame resets it.
    clock.timeMs = 77;
    advanceFrameClock(clock, 1, fakeTimer);
    EXPECT_EQ(clock.timeMs, 0);
    EXPECT_EQ(clock.startTick, 1001u) << "the first reading that differs from the one the frame began with";
    EXPECT_EQ(nextReading, 4u);
    advanceFrameClock(clock, 2, fakeTimer);
    EXPECT_EQ(clock.timeMs, 499);

    // The timer wraps at 2^32; the difference still counts forward.
    readings = {5u, 0xFFFFFFF0u, 0xFFFFFFF0u, 0xFFFFFFF1u, 10u};
    // Skips the 5. The first frame starts at 0xFFFFFFF1, 15 ticks before the wrap, and the next
    // reads 10: 15 + 10 = 25.
    nextReading = 1;
    advanceFrameClock(clock, 1, fakeTimer);
    advanceFrameClock(clock, 2, fakeTimer);
    EXPECT_EQ(clock.timeMs, 25);
}

namespace {
struct ModeCall {
    int32_t width, height, frequency;
};
std::vector<ModeCall> modeCalls;
bool refuseAll(int32_t width, int32_t height, int32_t frequency)
{
    modeCalls.push_back(ModeCall{width, height, frequency});
    return false;
}
// Grants a mode only when no rate is asked for, so the retry succeeds.
bool refuseWithFrequency(int32_t width, int32_t height, int32_t frequency)
{
    modeCalls.push_back(ModeCall{width, height, frequency});
    return frequency == 0;
}
std::vector<std::string> boxes;
int keepBox(const char* text, const char* caption, bool warning)
{
    boxes.push_back(std::string(caption) + ": " + text + (warning ? " (warning)" : ""));
    return 1;
}
}  // namespace

TEST(DisplayMode, RefusedRateIsRetriedOnceWithoutIt)
{
    shell::DisplaySettings w;
    modeCalls.clear();
    EXPECT_EQ(changeDisplayMode(w, refuseWithFrequency), 1);
    ASSERT_EQ(modeCalls.size(), 2u);
    EXPECT_EQ(modeCalls[0].frequency, 100);
    EXPECT_EQ(modeCalls[0].width, 512);
    EXPECT_EQ(modeCalls[0].height, 256);
    EXPECT_EQ(modeCalls[1].frequency, 0) << "no rate asked for the second time";
    EXPECT_EQ(w.refreshRate, 0);

    modeCalls.clear();
    // Fresh settings, since the call above left the rate at 0 and would allow no retry.
    shell::DisplaySettings w2;
    EXPECT_EQ(changeDisplayMode(w2, refuseAll), 0);
    EXPECT_EQ(modeCalls.size(), 2u);

    modeCalls.clear();
    shell::DisplaySettings w3;
    w3.refreshRate = 0;
    EXPECT_EQ(changeDisplayMode(w3, refuseAll), 0);
    EXPECT_EQ(modeCalls.size(), 1u) << "with no rate a refusal gives up at once";
}

// Nothing in the program asks for fullscreen: the windowed configuration,
// and no mode switch tried. Asked for and refused, the windowed size.
TEST(DisplayMode, WindowConfigFallsBackToTheWindowedSize)
{
    shell::DisplaySettings plain;
    modeCalls.clear();
    boxes.clear();
    platform::AppConfig config = shell::windowConfig(plain, "", refuseAll, keepBox);
    EXPECT_TRUE(modeCalls.empty());
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(config.fullscreen);
    EXPECT_EQ(config.width, 512);
    EXPECT_EQ(config.height, 256);

    shell::DisplaySettings wanted;
    wanted.fullscreen = 1;
    // The two sizes differ, so the result shows which was used.
    wanted.width = 1024;
    wanted.height = 768;
    wanted.windowedWidth = 640;
    wanted.windowedHeight = 480;
    config = shell::windowConfig(wanted, "", refuseAll, keepBox);
    EXPECT_EQ(modeCalls.size(), 2u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error: Mode switch failed.\nRunning in windowed mode. (warning)");
    EXPECT_FALSE(config.fullscreen);
    EXPECT_EQ(config.width, 640);
    EXPECT_EQ(config.height, 480);
    EXPECT_EQ(wanted.fullscreen, 0);

    shell::DisplaySettings granted;
    granted.fullscreen = 1;
    config = shell::windowConfig(granted, "", refuseWithFrequency, keepBox);
    EXPECT_TRUE(config.fullscreen);
    EXPECT_EQ(config.width, 512);
    // boxes was not cleared after the refusal, so the one entry is still that earlier box.
    EXPECT_EQ(boxes.size(), 1u) << "no box when the mode is had";
}
