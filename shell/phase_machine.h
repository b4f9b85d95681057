#pragma once

#include <cstdint>
#include <cstdio>

#include "base/program_records.h"
#include "platform/app.h"
#include "platform/clock.h"
#include "shell/input_state.h"
#include "shell/text_buffer.h"

// The demo's run as phases, the same on every system. The backend's loop
// (platform/app.h) hands it events and asks it for frames.
//
//   loading    the window is up and the scene is being built (in the
//              browser, also while the start card waits for the viewer);
//   playing    a frame at every pass while the window is in sight;
//   farewell   Escape or a close was asked (or a data file was missing):
//              nothing more is drawn, the last frame stays on screen, the
//              music slides down and fades; every pass only looks whether
//              the sound says it is over, the loop waiting for events in
//              between, never blocking;
//   ended      the scene is released; the loop ends and the window goes;
//   lost, restoring
//              the browser's drawing context is gone, or being made again
//              while the music plays on: nothing is drawn.
namespace shell {

enum class Phase : uint8_t { loading, playing, farewell, ended, lost, restoring };
const char* phaseName(Phase phase);

// What the phases drive: the scene and its music (demo_show.h), or a
// stand-in in the tests.
class Show {
public:
    virtual ~Show() = default;
    // Draws the frame for demo time timeMs in a width x height window and
    // says the time it drew (the soundtrack's position while it plays).
    // first: the frame before the loop, drawn without a clear.
    virtual int32_t draw(int32_t timeMs, int32_t width, int32_t height, bool first) = 0;
    virtual void beginFarewell() = 0;
    // True once the farewell is over and heard.
    virtual bool farewellOver() = 0;
    // Everything let go, while the drawing context is still current.
    virtual void release() = 0;
};

// The window's side of a frame: put it on screen, give the window a title.
struct Screen {
    void (*present)() = platform::presentFrame;
    void (*setTitle)(const char* text) = platform::setWindowTitle;
};

// For the tests that take pictures of the window: with a file given, the
// demo time of each frame is written to it, a line a frame, as the frame is
// presented, so that a picture is judged by the moment it shows and not by
// the wall clock of a machine that may be busy. The last line, "exit N",
// is the status the program then ends with: a system that kills a process
// slow to finish exiting leaves that on record.
class FrameLog {
public:
    FrameLog() = default;
    ~FrameLog();
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;
    // path null or empty: no log.
    void open(const char* path);
    void frame(int32_t timeMs);
    void finish(int status);

private:
    std::FILE* file_ = nullptr;
};

// Who watches the phases (the browser's page): told of every frame shown
// and every change of phase.
struct PhaseWatcher {
    void* user = nullptr;
    void (*frameShown)(int32_t timeMs, void* user) = nullptr;
    void (*phaseChanged)(Phase phase, void* user) = nullptr;
};

class PhaseMachine {
public:
    explicit PhaseMachine(uint32_t (*timer)() = platform::timeMs, Screen screen = Screen{});

    // The show is loaded: its first frame is drawn at startMs, without a
    // clear, and presented; playing follows, or the farewell at once when an
    // end was asked meanwhile (a missing data file, Escape during the
    // loading). A start past 0 goes on from there, as though the demo had
    // run since. held: that one frame and nothing after it.
    void play(Show& show, int32_t startMs = 0, bool held = false);
    // As Escape: the farewell, or, while loading, the farewell right after
    // the first frame.
    void askEnd();
    void event(const platform::Event& event);
    platform::NextPass frame();
    // The loop is over: whatever the show still holds goes.
    void stop();

    // The demo time goes on from timeMs on the timer, as though the timer had
    // kept it all along (the browser's sound found not playing: the page's
    // clock keeps the demo going from the moment drawn last).
    void clockFromTimer(int32_t timeMs);
    void lose();      // the browser's context is gone
    void restore();   // being made again
    void restored();  // back to playing

    void watch(const PhaseWatcher& watcher) { watcher_ = watcher; }
    FrameLog& frameLog() { return log_; }

    Phase phase() const { return phase_; }
    const base::FrameClock& clock() const { return clock_; }
    int32_t frameCount() const { return frameCount_; }
    const InputState& input() const { return input_; }
    const PointerFrame& pointerFrame() const { return pointer_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    bool active() const { return active_; }

private:
    void enter(Phase phase);
    void present();
    void windowEvent(const platform::Event& event);

    uint32_t (*timer_)();
    Screen screen_;
    Phase phase_ = Phase::loading;
    Show* show_ = nullptr;
    bool endAsked_ = false;
    bool held_ = false;
    bool farewellBegun_ = false;
    base::FrameClock clock_;
    int32_t frameCount_ = 0;
    int32_t width_ = 512;
    int32_t height_ = 256;
    bool active_ = true;
    PointerFrame pointer_;
    InputState input_;
    WindowTitle title_;
    FrameLog log_;
    PhaseWatcher watcher_;
};

}  // namespace shell
