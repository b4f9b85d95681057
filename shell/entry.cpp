#include "shell/entry.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "base/gl.h"
#include "base/gl_defaults.h"
#include "models/model_reader.h"
#include "platform/clock.h"
#include "platform/window_system.h"
#include "scene/demo_scene.h"
#include "scene/missing_file_box.h"
#include "scene/scene_preparation.h"
#include "shell/display_mode.h"
#include "shell/frame_clock.h"
#include "shell/gl_window.h"
#include "shell/input_state.h"
#include "shell/text_buffer.h"
#include "shell/window_proc.h"

using namespace platform;

namespace {

// For the tests that take pictures of the window: with INVITE_FRAME_LOG
// naming a file, the demo time of each frame is written to it, a line a
// frame, as the frame is swapped, so that a picture is judged by the moment
// it shows and not by the wall clock of a machine that may be busy. The last
// line, "exit N", is the status the program then ends with: a system that
// kills a process slow to finish exiting leaves that on record.
std::FILE* frameLog = nullptr;

void openFrameLog()
{
    const char* path = std::getenv("INVITE_FRAME_LOG");
    if (path != nullptr && path[0] != '\0') frameLog = std::fopen(path, "w");
}

void presentFrame(GlWindow& w)
{
    glFlush();
    swapBuffers(w.deviceContext);
    if (frameLog != nullptr) {
        std::fprintf(frameLog, "%d\n", static_cast<int>(frameClock.timeMs));
        std::fflush(frameLog);
    }
}

// Made by start-up, gone at the ending.
std::unique_ptr<DemoScene> scene;

}  // namespace

bool startDemo()
{
    mainWindow.instance = nullptr;
    setMissingFileReporter(showMissingFileBox);
    // What the scene needs no GL context for is made on worker threads
    // while the window and its context open.
    ScenePreparation preparation;
    openWindow(mainWindow);
    if (mainWindow.window == nullptr) {
        // Without a window or a GL context there is nothing to show: say so
        // and end, having released whatever was made.
        const char* failure = openWindowFailure();
        std::fprintf(stderr, "invite: %s\n", failure != nullptr ? failure : "no window");
        closeWindow(mainWindow);
        return false;
    }

    applyGlDefaults();
    setViewport(0, 0, mainWindow.width, mainWindow.height);
    frameClock.timeMs = 0;
    openFrameLog();
    scene = std::make_unique<DemoScene>(std::move(preparation));
    return true;
}

void drawFirstFrame()
{
    scene->drawFrame();
    presentFrame(mainWindow);
    frameCount = 1;
}

LoopPass runLoopPass()
{
    if (quitRequested) return LoopPass::quit;
    Message message;
    if (peekMessage(message)) {
        if (message.id == msg::quit) {
            quitRequested = 1;
            return LoopPass::quit;
        }
        translateMessage(message);
        dispatchMessage(message);
        return LoopPass::message;
    }
    if (!mainWindow.active) return LoopPass::idle;
    advanceFrameClock(frameClock, frameCount, timeMs);
    titleText.assign("");
    drawLoopFrame(*scene, mainWindow.width, mainWindow.height);
    updateTitle(mainWindow);
    presentFrame(mainWindow);
    resetKeyboard();
    resetMouse();
    ++frameCount;
    return LoopPass::frame;
}

DemoScene* demoScene() { return scene.get(); }

int endDemo()
{
    // The scene goes while its context is still current: the music fades
    // out first, then the members are released.
    scene.reset();
    closeWindow(mainWindow);
    if (frameLog != nullptr) {
        std::fprintf(frameLog, "exit 0\n");
        std::fclose(frameLog);
        frameLog = nullptr;
    }
    return 0;
}

int runDemo()
{
    if (!startDemo()) return 1;
    drawFirstFrame();
    for (;;) {
        const LoopPass pass = runLoopPass();
        if (pass == LoopPass::quit) break;
        if (pass == LoopPass::idle) waitMessage();
    }
    return endDemo();
}
