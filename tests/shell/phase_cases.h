/*
 * Replays each case's steps into a real PhaseMachine and compares the phases it enters, the frames
 * it draws and its calls to the show with what the case lists. Small builder functions make the
 * steps; runPhaseCases puts event steps through the caller's translation and hands on what comes
 * out, while a pass step runs one frame. CountingShow takes the place of drawing and sound, and
 * its farewellHeard flag is what lets a machine in its farewell end. The order matters: the
 * watcher is set before play, or the change to playing would go unrecorded.
 */
#pragma once

// The phases' table of cases, run against every backend that can run here:
// directly (tests/shell/phase_machine_test.cpp), through the Linux backend's
// translation of SDL's events (tests/platform/sdl_events_test.cpp) and
// through the Windows backend's window procedure under Wine
// (tests/win32/window_messages_test.cpp). Each case is events in and loop
// passes, then the phases the machine went through and the frames it drew.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/app.h"
#include "shell/phase_machine.h"

namespace phase_cases {

using platform::Event;
using platform::EventType;
using shell::Phase;

// A show that draws nothing: it counts, and its farewell is heard when the
// case says so.
class CountingShow : public shell::Show {
public:
    // Returns the time it was asked for, so the clock is not shifted by the show; the size is kept
    // because the cases check the last one used.
    int32_t draw(int32_t timeMs, int32_t width, int32_t height, bool first) override
    {
        ++frames;
        if (first) ++firstFrames;
        lastWidth = width;
        lastHeight = height;
        return timeMs;
    }
    void beginFarewell() override { ++farewellsBegun; }
    bool farewellOver() override { return farewellHeard; }
    void release() override { ++releases; }

    int frames = 0;
    int firstFrames = 0;
    int32_t lastWidth = 0;
    int32_t lastHeight = 0;
    int farewellsBegun = 0;
    bool farewellHeard = false;
    int releases = 0;
};

struct Step {
    enum Kind { event, pass, fadeHeard } kind = pass;
    Event what;
};

inline Step pass() { return Step{Step::pass, Event{}}; }
// Sets the show's flag and nothing else when run. The machine finds out at its next frame, so the
// cases put a pass after it.
inline Step fadeHeard() { return Step{Step::fadeHeard, Event{}}; }
inline Step send(EventType type)
{
    Event e;
    e.type = type;
    return Step{Step::event, e};
}
inline Step key(EventType type, int code, bool repeat = false)
{
    Step s = send(type);
    s.what.key = code;
    s.what.repeat = repeat;
    return s;
}
inline Step typed(uint32_t c)
{
    Step s = send(EventType::character);
    s.what.character = c;
    return s;
}
inline Step sized(EventType type, int32_t width, int32_t height)
{
    Step s = send(type);
    s.what.width = width;
    s.what.height = height;
    return s;
}
inline Step mouse(EventType type, int32_t x, int32_t y)
{
    Step s = send(type);
    s.what.x = x;
    s.what.y = y;
    if (type == EventType::mouseButton) {
        s.what.button = platform::MouseButton::left;
        s.what.down = true;
        s.what.leftHeld = true;
    }
    if (type == EventType::mouseWheel) s.what.wheelStep = 120;
    return s;
}

// phases must not be empty, since the runner reads its last entry to decide whether the case ends.
// frames includes the one play draws before any step, so a case with Escape as its first step
// still expects 1.
struct PhaseCase {
    const char* name;
    bool fileMissing;            // the loading asked for the end (a missing data file)
    std::vector<Step> steps;
    std::vector<Phase> phases;   // entered, in order, from the first frame on
    int frames;                  // drawn, the first one included
    int32_t lastWidth;           // the size the last frame was drawn at
    int32_t lastHeight;
};

inline std::vector<PhaseCase> phaseCases()
{
    using T = EventType;
    const Phase played[] = {Phase::playing, Phase::farewell, Phase::ended};
    const std::vector<Phase> toTheEnd(std::begin(played), std::end(played));
    // The frame counts are the first frame plus the passes that draw. In the first case three
    // passes before Escape give 4; in the minimised case one pass before and one after restoring
    // give 3, the three between adding nothing. A size shows once a frame is drawn at it, so 800
    // by 600 arriving in the farewell leaves 512 by 256.
    return {
        {"Escape after three frames: the farewell draws nothing, then the end",
         false,
         {pass(), pass(), pass(), key(T::keyDown, platform::key::escape), pass(), pass(), fadeHeard(), pass()},
         toTheEnd, 4, 512, 256},
        {"closing the window ends as Escape does",
         false,
         {pass(), send(T::closeAsked), pass(), fadeHeard(), pass()},
         toTheEnd, 2, 512, 256},
        {"Escape waiting at the first pass: no frame after the first",
         false,
         {key(T::keyDown, platform::key::escape), pass(), fadeHeard(), pass()},
         toTheEnd, 1, 512, 256},
        {"minimised draws nothing until restored, then at the new size",
         false,
         {pass(), send(T::minimised), pass(), pass(), pass(), sized(T::restored, 640, 480), pass(),
          key(T::keyDown, platform::key::escape), fadeHeard(), pass()},
         toTheEnd, 3, 640, 480},
        {"maximised: the next frame takes the new size",
         false,
         {pass(), sized(T::resized, 1024, 768), pass(), send(T::closeAsked), fadeHeard(), pass()},
         toTheEnd, 3, 1024, 768},
        {"no other key ends it: pressed, held, typed, released",
         false,
         {key(T::keyDown, 'Q'), typed('q'), key(T::keyUp, 'Q'), pass(), key(T::keyDown, platform::key::space),
          key(T::keyDown, platform::key::space, true), typed(' '), key(T::keyUp, platform::key::space), pass(),
          key(T::keyDown, platform::key::f1 + 9), key(T::keyDown, platform::key::menu), key(T::keyDown, platform::key::enter),
          typed('\r'), key(T::keyDown, platform::key::tab), key(T::keyDown, platform::key::del), pass(),
          mouse(T::mouseMove, 10, 10), mouse(T::mouseButton, 10, 10), mouse(T::mouseWheel, 10, 10), pass()},
         {Phase::playing}, 5, 512, 256},
        {"nothing counts once the farewell has begun",
         false,
         {send(T::closeAsked), pass(), key(T::keyDown, 'A'), sized(T::resized, 800, 600), send(T::closeAsked),
          pass(), fadeHeard(), pass(), pass()},
         toTheEnd, 1, 512, 256},
        {"minimised in the farewell: it still ends when the sound is over",
         false,
         {pass(), key(T::keyDown, platform::key::escape), send(T::minimised), pass(), fadeHeard(), pass()},
         toTheEnd, 2, 512, 256},
        {"a missing data file: the first frame, then the farewell",
         true,
         {pass(), fadeHeard(), pass()},
         toTheEnd, 1, 512, 256},
    };
}

// What a backend makes of one of the table's events: the events it hands
// the program for it (the same, when it works).
using Through = std::function<std::vector<Event>(const Event&)>;

// Each reading is 16 later than the last, and the count carries on from case to case. It has to
// advance by itself, as the machine's first loop frame waits for the reading to change.
inline uint32_t steppingTimer()
{
    static uint32_t now = 1000;
    return now += 16;
}

inline void noPresent() {}
inline void noTitle(const char*) {}

// freshCase, when given, puts the backend's own state back before each case.
inline void runPhaseCases(const Through& through, const std::function<void()>& freshCase = nullptr)
{
    for (const PhaseCase& c : phaseCases()) {
        SCOPED_TRACE(c.name);
        if (freshCase) freshCase();
        shell::Screen screen;
        screen.present = noPresent;
        screen.setTitle = noTitle;
        shell::PhaseMachine machine(steppingTimer, screen);
        std::vector<Phase> phases;
        shell::PhaseWatcher watcher;
        watcher.user = &phases;
        watcher.phaseChanged = [](Phase p, void* user) { static_cast<std::vector<Phase>*>(user)->push_back(p); };
        machine.watch(watcher);
        CountingShow show;
        // Asked before play, yet the case still expects one frame, because play draws it before
        // the farewell begins.
        if (c.fileMissing) machine.askEnd();
        machine.play(show);
        for (const Step& s : c.steps) {
            if (s.kind == Step::fadeHeard) show.farewellHeard = true;
            if (s.kind == Step::pass) {
                machine.frame();
                // Checked after each pass, so an end that comes too early is caught where it
                // happens and not hidden by a later fadeHeard.
                EXPECT_FALSE(machine.phase() == Phase::ended && !show.farewellHeard)
                    << "ended before the sound said the farewell was over";
            }
            if (s.kind != Step::event) continue;
            // A translation may hand back several events for one, and they go in in that order.
            // None at all fails the check but lets the case run on.
            const std::vector<Event> out = through(s.what);
            EXPECT_FALSE(out.empty()) << "event " << static_cast<int>(s.what.type) << " was lost on the way";
            for (const Event& e : out) machine.event(e);
        }
        std::string seen, wanted;
        for (Phase p : phases) seen += std::string(shell::phaseName(p)) + " ";
        for (Phase p : c.phases) wanted += std::string(shell::phaseName(p)) + " ";
        EXPECT_EQ(seen, wanted);
        EXPECT_EQ(show.frames, c.frames);
        EXPECT_EQ(show.firstFrames, 1);
        EXPECT_EQ(show.lastWidth, c.lastWidth);
        EXPECT_EQ(show.lastHeight, c.lastHeight);
        // Taken from what the case expects, not from the machine, so a machine that stops short of
        // the end fails the checks below.
        const bool ended = c.phases.back() == Phase::ended;
        EXPECT_EQ(show.farewellsBegun, ended ? 1 : 0) << "one farewell, begun once";
        EXPECT_EQ(show.releases, ended ? 1 : 0);
        // This runs one more frame, which in a case still playing draws again, so it has to come
        // after the counts above are checked.
        EXPECT_EQ(machine.frame() == platform::NextPass::end, ended);
    }
}

}  // namespace phase_cases
