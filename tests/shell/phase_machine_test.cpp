#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/shell/phase_cases.h"
#include "shell/phase_machine.h"
#include "tests/support/temp_dir.h"

using namespace phase_cases;
using platform::NextPass;
using shell::PhaseMachine;

namespace {

TEST(PhaseMachine, TableOfCasesWithTheEventsHandedInDirectly)
{
    runPhaseCases([](const Event& e) { return std::vector<Event>{e}; });
}

int presented = 0;
std::vector<std::string> titles;
void countPresent() { ++presented; }
void keepTitle(const char* t) { titles.emplace_back(t); }

std::vector<uint32_t> readings;
size_t nextReading = 0;
uint32_t listedTimer() { return nextReading < readings.size() ? readings[nextReading++] : readings.back(); }

struct Fixture {
    Fixture()
    {
        presented = 0;
        titles.clear();
        screen.present = countPresent;
        screen.setTitle = keepTitle;
    }
    shell::Screen screen;
};

Event keyEvent(int code)
{
    Event e;
    e.type = EventType::keyDown;
    e.key = code;
    return e;
}

// The loop's answers: a frame at once while playing, a wait while
// minimised, a look again soon while the farewell sounds, the end.
TEST(PhaseMachine, AsksTheLoopToWaitWhileNothingIsDrawn)
{
    Fixture f;
    readings = {10, 11, 20, 30, 40};
    nextReading = 0;
    PhaseMachine machine(listedTimer, f.screen);
    CountingShow show;
    EXPECT_EQ(machine.frame(), NextPass::waitForEvent) << "loading";
    machine.play(show);
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(machine.frame(), NextPass::frame);
    Event minimised;
    minimised.type = EventType::minimised;
    machine.event(minimised);
    EXPECT_EQ(machine.frame(), NextPass::waitForEvent);
    EXPECT_FALSE(machine.active());
    machine.event(keyEvent(platform::key::escape));
    EXPECT_EQ(machine.phase(), Phase::farewell);
    EXPECT_EQ(machine.frame(), NextPass::soon);
    EXPECT_EQ(machine.frame(), NextPass::soon);
    show.farewellHeard = true;
    EXPECT_EQ(machine.frame(), NextPass::end);
    EXPECT_EQ(machine.phase(), Phase::ended);
    EXPECT_EQ(presented, 2) << "nothing presented in the farewell";
    machine.stop();
    EXPECT_EQ(show.releases, 1) << "released once";
}

// The first loop frame starts the clock on a tick edge, later ones count
// from there; the time drawn is what the show says it drew.
TEST(PhaseMachine, FrameClockStartsOnATickEdgeAndTakesTheTimeDrawn)
{
    Fixture f;
    readings = {1000, 1000, 1001, 1250, 1500};
    nextReading = 0;
    PhaseMachine machine(listedTimer, f.screen);
    struct MusicShow final : CountingShow {
        int32_t draw(int32_t timeMs, int32_t w, int32_t h, bool first) override
        {
            CountingShow::draw(timeMs, w, h, first);
            asked.push_back(timeMs);
            return timeMs + 3;   // the soundtrack runs a little ahead
        }
        std::vector<int32_t> asked;
    } show;
    machine.play(show);
    EXPECT_EQ(machine.frameCount(), 1);
    machine.frame();
    EXPECT_EQ(machine.clock().startTick, 1001u);
    machine.frame();
    machine.frame();
    EXPECT_EQ(show.asked, (std::vector<int32_t>{0, 0, 249, 499}));
    EXPECT_EQ(machine.clock().timeMs, 502);
    EXPECT_EQ(machine.frameCount(), 4);
}

// The browser starts past 0 as though the demo had run since; a held start
// draws that one frame and nothing after it.
TEST(PhaseMachine, StartsPastZeroOrHeld)
{
    Fixture f;
    readings = {5000, 5100};
    nextReading = 0;
    {
        PhaseMachine machine(listedTimer, f.screen);
        CountingShow show;
        machine.play(show, 2000);
        EXPECT_EQ(machine.clock().startTick, 3000u);
        machine.frame();
        EXPECT_EQ(machine.clock().timeMs, 2100);
    }
    {
        PhaseMachine machine(listedTimer, f.screen);
        CountingShow show;
        machine.play(show, 700, true);
        EXPECT_EQ(machine.frame(), NextPass::waitForEvent);
        machine.event(keyEvent(platform::key::escape));
        EXPECT_EQ(machine.phase(), Phase::playing);
        EXPECT_EQ(show.frames, 1);
    }
}

// The frame log: a line a presented frame with the time drawn, then the
// exit status.
TEST(PhaseMachine, FrameLogHasALineAFrameAndTheExitStatus)
{
    Fixture f;
    const std::string path = testTempPath("phase_machine_frames.log");
    readings = {100, 101, 117, 133};
    nextReading = 0;
    {
        PhaseMachine machine(listedTimer, f.screen);
        machine.frameLog().open(path.c_str());
        CountingShow show;
        machine.play(show);
        machine.frame();
        machine.frame();
        machine.event(keyEvent(platform::key::escape));
        show.farewellHeard = true;
        machine.frame();
        machine.frameLog().finish(0);
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "0\n0\n16\nexit 0\n");
    std::remove(path.c_str());
}

// Input gathered between frames is there for the frame, then cleared;
// the title, empty, is never handed to the window.
TEST(PhaseMachine, InputIsClearedAfterEachFrameAndAnEmptyTitleIsNeverSet)
{
    Fixture f;
    readings = {1, 2, 3, 4};
    nextReading = 0;
    PhaseMachine machine(listedTimer, f.screen);
    CountingShow show;
    machine.play(show);
    machine.event(keyEvent('A'));
    Event c;
    c.type = EventType::character;
    c.character = 'a';
    machine.event(c);
    machine.event(keyEvent(platform::key::space));
    EXPECT_EQ(machine.input().keys.keyCode, platform::key::space);
    EXPECT_EQ(machine.input().keys.charCode, 'a');
    machine.frame();
    EXPECT_EQ(machine.input().keys.keyCode, 0);
    EXPECT_EQ(machine.input().keys.charCode, 0);
    EXPECT_EQ(machine.input().keys.spaceToggle, 1);
    EXPECT_TRUE(titles.empty());
}

// The pointer is measured against the viewport of the last frame drawn
// and the window's height as it is now.
TEST(PhaseMachine, PointerFollowsTheViewportDrawnAndTheWindowsHeight)
{
    Fixture f;
    readings = {1, 2, 3, 4};
    nextReading = 0;
    PhaseMachine machine(listedTimer, f.screen);
    CountingShow show;
    Event size;
    size.type = EventType::restored;
    size.width = 300;
    size.height = 200;
    machine.event(size);
    machine.play(show);
    EXPECT_EQ(machine.pointerFrame().viewport.width, 300);
    size.type = EventType::resized;
    size.width = 640;
    size.height = 480;
    machine.event(size);
    EXPECT_EQ(machine.pointerFrame().windowHeight, 480);
    EXPECT_EQ(machine.pointerFrame().viewport.height, 200) << "until the next frame";
    machine.frame();
    EXPECT_EQ(machine.pointerFrame().viewport.height, 480);
}

}  // namespace

namespace {

// Only Escape and closing the window end the demo. Every other key, pressed,
// repeated, typed and released, leaves it playing: the keys a viewer is
// likely to try, with Windows' codes (the keypad has codes of its own) and
// as the Linux backend passes on keys with no code of their own (extended,
// plus their scan code; keypad Enter arrives as Enter).
TEST(PhaseMachine, NoKeyButEscapeEndsTheDemo)
{
    constexpr int numpad0 = 0x60, multiply = 0x6A, add = 0x6B, subtract = 0x6D, decimal = 0x6E, divide = 0x6F;
    constexpr int numLock = 0x90;
    constexpr int keypad5Scan = 93, keypadPlusScan = 87, numLockScan = 83;
    namespace key = platform::key;
    struct Key {
        const char* name;
        int code;
        int character;   // the character it types, or -1
    };
    const Key keys[] = {
        {"Enter", key::enter, '\r'},       {"Space", key::space, ' '},         {"letter Q", 'Q', 'q'},
        {"letter X", 'X', 'x'},            {"digit 1", '1', '1'},              {"left", key::left, -1},
        {"up", key::up, -1},               {"right", key::right, -1},          {"down", key::down, -1},
        {"F1", key::f1, -1},               {"F4", key::f1 + 3, -1},            {"F10", key::f1 + 9, -1},
        {"F12", key::f1 + 11, -1},         {"Alt", key::menu, -1},             {"Shift", key::shift, -1},
        {"Control", key::control, -1},     {"Tab", key::tab, '\t'},            {"Backspace", key::back, '\b'},
        {"Pause", key::pause, -1},         {"Insert", key::insert, -1},        {"Delete", key::del, -1},
        {"Home", key::home, -1},           {"End", key::end, -1},              {"Page Up", key::pageUp, -1},
        {"Page Down", key::pageDown, -1},  {"keypad 0", numpad0, '0'},         {"keypad 5", numpad0 + 5, '5'},
        {"keypad *", multiply, '*'},       {"keypad +", add, '+'},             {"keypad -", subtract, '-'},
        {"keypad .", decimal, '.'},        {"keypad /", divide, '/'},          {"Num Lock", numLock, -1},
        {"keypad 5 (Linux)", key::extended + keypad5Scan, '5'},
        {"keypad + (Linux)", key::extended + keypadPlusScan, '+'},
        {"Num Lock (Linux)", key::extended + numLockScan, -1},
    };
    Fixture f;
    readings = {1, 2, 3};
    nextReading = 0;
    PhaseMachine machine(listedTimer, f.screen);
    CountingShow show;
    machine.play(show);
    for (const Key& k : keys) {
        SCOPED_TRACE(k.name);
        Event e = keyEvent(k.code);
        machine.event(e);
        e.repeat = true;   // held: auto-repeat
        machine.event(e);
        if (k.character >= 0) {
            Event c;
            c.type = EventType::character;
            c.character = static_cast<uint32_t>(k.character);
            machine.event(c);
        }
        e.type = EventType::keyUp;
        machine.event(e);
        EXPECT_EQ(machine.phase(), Phase::playing);
    }
    machine.event(keyEvent(platform::key::escape));
    EXPECT_EQ(machine.phase(), Phase::farewell) << "Escape ends it";
}

}  // namespace

namespace {

// The browser's lost context: nothing is drawn while it is lost or being
// made again, the music is not touched, and playing goes on afterwards; an
// Escape meanwhile still ends the demo with its farewell.
TEST(PhaseMachine, LostAndRestoringDrawNothingAndPlayingGoesOn)
{
    Fixture f;
    readings = {1, 2, 3, 4, 5, 6};
    nextReading = 0;
    PhaseMachine machine(listedTimer, f.screen);
    CountingShow show;
    machine.play(show);
    machine.frame();
    machine.lose();
    EXPECT_EQ(machine.phase(), Phase::lost);
    EXPECT_EQ(machine.frame(), NextPass::waitForEvent);
    machine.restore();
    EXPECT_EQ(machine.phase(), Phase::restoring);
    EXPECT_EQ(machine.frame(), NextPass::waitForEvent);
    EXPECT_EQ(show.frames, 2);
    EXPECT_EQ(show.farewellsBegun, 0);
    machine.restored();
    EXPECT_EQ(machine.frame(), NextPass::frame);
    EXPECT_EQ(show.frames, 3);

    machine.lose();
    machine.event(keyEvent(platform::key::escape));
    EXPECT_EQ(machine.phase(), Phase::farewell);
    show.farewellHeard = true;
    EXPECT_EQ(machine.frame(), NextPass::end);
    EXPECT_EQ(show.farewellsBegun, 1);
    EXPECT_EQ(show.frames, 3);
}

}  // namespace
