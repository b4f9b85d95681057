/*
 * Drives one show through its phases, deciding at each event and each pass of the loop what may
 * happen next. play draws the first frame and opens the playing phase; frame then advances the
 * clock, draws, presents and clears the input gathered since the last frame. askEnd leads to the
 * farewell, which frame polls until the show says it is over. The show is borrowed, and its
 * pointer is nulled on release so that frame and stop do not both release it.
 */
#include "shell/phase_machine.h"

#include "shell/frame_clock.h"

namespace shell {

using platform::Event;
using platform::EventType;
using platform::NextPass;

const char* phaseName(Phase phase)
{
    switch (phase) {
    case Phase::loading: return "loading";
    case Phase::playing: return "playing";
    case Phase::farewell: return "farewell";
    case Phase::ended: return "ended";
    case Phase::lost: return "lost";
    case Phase::restoring: return "restoring";
    }
    return "?";
}

FrameLog::~FrameLog()
{
    if (file_ != nullptr) std::fclose(file_);
}

void FrameLog::open(const char* path)
{
    if (path != nullptr && path[0] != '\0') file_ = std::fopen(path, "w");
}

void FrameLog::frame(int32_t timeMs)
{
    if (file_ == nullptr) return;
    std::fprintf(file_, "%d\n", static_cast<int>(timeMs));
    // Flushed line by line, so the times already written survive a process that is killed.
    std::fflush(file_);
}

void FrameLog::finish(int status)
{
    if (file_ == nullptr) return;
    std::fprintf(file_, "exit %d\n", status);
    std::fclose(file_);
    // Keeps the destructor from closing the file twice and makes later calls to frame do nothing.
    file_ = nullptr;
}

PhaseMachine::PhaseMachine(uint32_t (*timer)(), Screen screen) : timer_(timer), screen_(screen)
{
    pointer_.viewport = base::Viewport{0, 0, width_, height_};
    pointer_.windowHeight = height_;
}

void PhaseMachine::enter(Phase phase)
{
    // Set before the watcher is told, so a callback that asks for the phase sees the new one.
    phase_ = phase;
    if (watcher_.phaseChanged != nullptr) watcher_.phaseChanged(phase, watcher_.user);
}

void PhaseMachine::present()
{
    screen_.present();
    log_.frame(clock_.timeMs);
    if (watcher_.frameShown != nullptr) watcher_.frameShown(clock_.timeMs, watcher_.user);
}

void PhaseMachine::play(Show& show, int32_t startMs, bool held)
{
    if (phase_ != Phase::loading) return;
    show_ = &show;
    held_ = held;
    clock_.timeMs = startMs;
    // Start-up set the viewport to the whole window.
    pointer_.viewport = base::Viewport{0, 0, width_, height_};
    enter(Phase::playing);
    clock_.timeMs = show.draw(clock_.timeMs, width_, height_, true);
    present();
    frameCount_ = 1;
    if (startMs > 0) {
        // The timer's demo time 0 lies startMs before now; the first loop
        // frame goes on from there rather than starting the clock again.
        clock_.startTick = timer_() - static_cast<uint32_t>(startMs);
        frameCount_ = 2;
    }
    if (endAsked_) enter(Phase::farewell);
}

void PhaseMachine::askEnd()
{
    if (phase_ == Phase::loading) endAsked_ = true;
    else if (phase_ == Phase::playing || phase_ == Phase::lost || phase_ == Phase::restoring) enter(Phase::farewell);
}

void PhaseMachine::windowEvent(const Event& e)
{
    switch (e.type) {
    case EventType::restored:
    case EventType::resized:
        width_ = e.width;
        height_ = e.height;
        pointer_.windowHeight = height_;
        active_ = true;
        break;
    case EventType::minimised: active_ = false; break;
    default: break;
    }
}

void PhaseMachine::event(const Event& e)
{
    windowEvent(e);
    // Window events are taken before this test, so the size stays current during the farewell and
    // in a held run too.
    if (phase_ == Phase::farewell || phase_ == Phase::ended || held_) return;
    if (e.type == EventType::closeAsked || (e.type == EventType::keyDown && e.key == platform::key::escape)) {
        askEnd();
        return;
    }
    takeInput(input_, e, pointer_);
}

NextPass PhaseMachine::frame()
{
    switch (phase_) {
    case Phase::loading:
    case Phase::lost:
    case Phase::restoring:
        return NextPass::waitForEvent;
    case Phase::playing:
        // A clock already started is not paused here: after a minimised spell the next frame jumps
        // ahead by the time that passed.
        if (!active_ || held_) return NextPass::waitForEvent;
        advanceFrameClock(clock_, frameCount_, timer_);
        title_.wanted.assign("");
        // The show's answer replaces the timer's reading for the log and the watcher; the next
        // pass reads the timer afresh.
        clock_.timeMs = show_->draw(clock_.timeMs, width_, height_, false);
        pointer_.viewport = base::Viewport{0, 0, width_, height_};
        updateTitle(title_, screen_.setTitle);
        present();
        resetKeyboard(input_);
        resetMouse(input_);
        ++frameCount_;
        return NextPass::frame;
    case Phase::farewell:
        if (!farewellBegun_) {
            show_->beginFarewell();
            farewellBegun_ = true;
        }
        if (!show_->farewellOver()) return NextPass::soon;
        show_->release();
        show_ = nullptr;
        enter(Phase::ended);
        return NextPass::end;
    case Phase::ended:
        return NextPass::end;
    }
    return NextPass::end;
}

void PhaseMachine::stop()
{
    if (show_ != nullptr) {
        show_->release();
        show_ = nullptr;
    }
    if (phase_ != Phase::ended) enter(Phase::ended);
}

void PhaseMachine::clockFromTimer(int32_t timeMs)
{
    // With timeMs 5000 and the timer at 20000 the start becomes 15000, so 100 ms later the clock
    // reads 5100.
    clock_.startTick = timer_() - static_cast<uint32_t>(timeMs);
    // Past the first loop frame, which would start the clock at 0 again.
    if (frameCount_ < 2) frameCount_ = 2;
}

void PhaseMachine::lose()
{
    // This and the two calls below each demand the exact phase before them, so one that arrives
    // after askEnd cannot undo the farewell.
    if (phase_ == Phase::playing) enter(Phase::lost);
}

void PhaseMachine::restore()
{
    if (phase_ == Phase::lost) enter(Phase::restoring);
}

void PhaseMachine::restored()
{
    if (phase_ == Phase::restoring) enter(Phase::playing);
}

}  // namespace shell
