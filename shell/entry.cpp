/*
 * Runs the demo by giving the platform's loop four static callbacks, whose user pointer leads back
 * to one DemoRun. The start callback sets up GL and, when playing at start, builds the show and
 * hands it to the phase machine; otherwise makeSceneStep builds it piece by piece. Events and
 * frames go straight to the machine.
 */
#include "shell/entry.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "base/gl_defaults.h"
#include "scene/missing_file_box.h"

namespace shell {

namespace {
// Returns a value so that the initialiser list can install the reporter through reporterSet_,
// which is declared ahead of preparation_ and so is initialised first.
bool setReporter(scene::MissingFileRecord& record)
{
    scene::reportMissingFilesTo(record);
    return true;
}
}  // namespace

DemoRun::DemoRun(bool playAtStart) : playAtStart_(playAtStart), reporterSet_(setReporter(missingFiles_)) {}

DemoRun::~DemoRun() { scene::stopReportingMissingFiles(); }

bool DemoRun::start(void* user)
{
    auto& self = *static_cast<DemoRun*>(user);
    self.machine_.frameLog().open(std::getenv("INVITE_FRAME_LOG"));
    base::applyGlDefaults();
    self.startViewport_ = base::setViewport(0, 0, self.machine_.width(), self.machine_.height());
    if (!self.playAtStart_) return true;
    self.show_ = std::make_unique<DemoShow>(std::move(self.preparation_), self.startViewport_);
    // Read only once the show is built, since a file found missing during the loading marks the
    // record.
    self.fileMissing_ = self.missingFiles_.fileMissing;
    // A missing file still gets its first frame, then the farewell.
    if (self.fileMissing_) self.machine_.askEnd();
    self.machine_.play(*self.show_);
    return true;
}

bool DemoRun::makeSceneStep()
{
    // Once the show exists, preparation_ has been moved from and must not be stepped again.
    if (show_) return true;
    if (!preparation_.step()) return false;
    show_ = std::make_unique<DemoShow>(std::move(preparation_), startViewport_);
    fileMissing_ = missingFiles_.fileMissing;
    return true;
}

void DemoRun::event(const platform::Event& event, void* user) { static_cast<DemoRun*>(user)->machine_.event(event); }

platform::NextPass DemoRun::frame(void* user) { return static_cast<DemoRun*>(user)->machine_.frame(); }

void DemoRun::stop(void* user)
{
    auto& self = *static_cast<DemoRun*>(user);
    // The machine holds a plain pointer to the show and releases it through that, so this has to
    // come before the reset.
    self.machine_.stop();
    self.show_.reset();
}

bool DemoRun::run()
{
    const platform::AppConfig config = windowConfig(settings_, "");
    platform::AppCallbacks callbacks;
    callbacks.user = this;
    callbacks.start = start;
    callbacks.event = event;
    callbacks.frame = frame;
    callbacks.stop = stop;
    if (platform::runApp(config, callbacks)) return true;
    // Without a window or a GL context there is nothing to show: say so and
    // end, having released whatever was made.
    const char* failure = platform::appFailure();
    std::fprintf(stderr, "invite: %s\n", failure != nullptr ? failure : "no window");
    return false;
}

int runDemo()
{
    DemoRun demo(true);
    if (!demo.run()) return 1;
    demo.machine().frameLog().finish(0);
    return 0;
}

}  // namespace shell
