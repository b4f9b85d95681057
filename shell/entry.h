#pragma once

#include <memory>

#include "platform/app.h"
#include "scene/missing_file_box.h"
#include "scene/scene_preparation.h"
#include "shell/demo_show.h"
#include "shell/display_mode.h"
#include "shell/phase_machine.h"

// The demo from start-up to shutdown on every system. The desktop entry
// points (linux/main.cpp: main; win32/main.cpp: WinMain, which takes no
// arguments from the system) call runDemo; the browser's entry
// (web/main.cpp) runs the same DemoRun, whose playing waits for the page.
namespace shell {

class DemoRun {
public:
    // The scene's GL-free work begins at once, on worker threads, while the
    // window and its context open. playAtStart: the first frame follows the
    // loading at once (the desktop); else it waits for play (the page), and
    // the scene is made after run() has returned, a piece at a time
    // (makeSceneStep), while the page shows its start card.
    explicit DemoRun(bool playAtStart);
    ~DemoRun();
    DemoRun(const DemoRun&) = delete;
    DemoRun& operator=(const DemoRun&) = delete;

    // The window, the loading, the phases until the end, the window gone.
    // False, with the reason said on standard error, when there is no
    // window or GL context. On the web it returns after the loading.
    bool run();

    // One piece of the scene's making (its preparation's next piece, or at
    // last its GL side and the soundtrack opened); true once it is made.
    bool makeSceneStep();

    PhaseMachine& machine() { return machine_; }
    DemoShow* show() { return show_.get(); }
    // A data file the scene needs could not be opened; its box said which.
    bool fileMissing() const { return fileMissing_; }

private:
    static bool start(void* user);
    static void event(const platform::Event& event, void* user);
    static platform::NextPass frame(void* user);
    static void stop(void* user);

    bool playAtStart_;
    scene::MissingFileRecord missingFiles_;  // marked by the box the loading may show
    bool reporterSet_;   // before the preparation, which may meet a missing file
    DisplaySettings settings_;
    scene::ScenePreparation preparation_;
    PhaseMachine machine_;
    std::unique_ptr<DemoShow> show_;
    base::Viewport startViewport_{};
    bool fileMissing_ = false;
};

// The whole run on the desktop; the program's exit status.
int runDemo();

}  // namespace shell
