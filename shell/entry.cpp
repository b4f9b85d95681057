#include "shell/entry.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/gl.h"
#include "platform/window_system.h"
#include "resources/demo_scene.h"
#include "resources/scene_preparation.h"
#include "shell/display_mode.h"
#include "shell/frame_clock.h"
#include "shell/gl_defaults.h"
#include "shell/gl_window.h"
#include "shell/input_state.h"
#include "shell/text_buffer.h"
#include "shell/window_proc.h"

using namespace platform;

namespace {

const char* failure = nullptr;

// Gives back, last first, what the steps before a failed one made, clears
// the handles and keeps the reason.
void undoOpen(GlWindow& w, const char* reason)
{
    if (w.glContext != nullptr) {
        deleteGlContext(w.glContext);
        w.glContext = nullptr;
    }
    if (w.deviceContext != nullptr) {
        releaseDeviceContext(w.window, w.deviceContext);
        w.deviceContext = nullptr;
    }
    if (w.window != nullptr) {
        destroyWindow(w.window);
        w.window = nullptr;
    }
    failure = reason;
}

}  // namespace

void openWindow(GlWindow& w)
{
    WindowClass windowClass;
    windowClass.style = classStyle::hRedraw | classStyle::vRedraw | classStyle::doubleClicks | classStyle::ownDc;
    windowClass.proc = windowProc;
    windowClass.className = w.className;
    windowClass.iconResource = 101;
    registerClass(windowClass);

    uint32_t windowStyle = style::popup | style::caption | style::sysMenu | style::minimiseBox;
    uint32_t exStyle = 0;
    if (w.fullscreen) {
        if (changeDisplayMode(w)) {
            windowStyle = style::popup;
            exStyle = style::exTopmost;
        } else {
            messageBox(nullptr, "Mode switch failed.\nRunning in windowed mode.", "Error", box::ok | box::iconWarning);
            w.fullscreen = 0;
            w.width = w.windowedWidth;
            w.height = w.windowedHeight;
        }
    }
    Rect r{0, 0, w.width, w.height};
    int x = 0, y = 0, outerWidth = w.width, outerHeight = w.height;
    if (!w.fullscreen) {
        r = adjustWindowRect(r, windowStyle, exStyle);
        outerWidth = r.right - r.left;
        outerHeight = r.bottom - r.top;
        x = (screenWidth() - outerWidth) >> 1;
        y = (screenHeight() - outerHeight) >> 1;
    }
    char title[256];
    titleText.copyTo(title, sizeof title);
    w.window = createWindow(exStyle, w.className, title, windowStyle, x, y, outerWidth, outerHeight);
    if (w.window == nullptr) {
        failure = "no window could be made (is there a display?)";
        return;
    }
    w.deviceContext = getDeviceContext(w.window);
    if (w.deviceContext == nullptr) {
        undoOpen(w, "the window has no device context");
        return;
    }
    PixelFormat format;
    int index = choosePixelFormat(w.deviceContext, format);
    if (index == 0 || !setPixelFormat(w.deviceContext, index, format)) {
        undoOpen(w, "no double-buffered pixel format with 24 depth and 8 stencil bits");
        return;
    }
    w.glContext = createGlContext(w.deviceContext);
    if (w.glContext == nullptr || !makeCurrent(w.deviceContext, w.glContext)) {
        undoOpen(w, "no OpenGL context in the compatibility profile");
        return;
    }
    showWindow(w.window, w.startMaximised ? 1 : 0);
    w.active = 1;
}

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

}  // namespace

const char* openWindowFailure() { return failure; }

void closeWindow(GlWindow& w)
{
    if (w.window != nullptr) {
        if (w.deviceContext != nullptr) {
            makeCurrent(w.deviceContext, nullptr);
            if (w.glContext != nullptr) {
                deleteGlContext(w.glContext);
                w.glContext = nullptr;
            }
            releaseDeviceContext(w.window, w.deviceContext);
            w.deviceContext = nullptr;
        }
        destroyWindow(w.window);
        w.window = nullptr;
    }
    if (w.fullscreen) {
        changeDisplaySettings(nullptr, 0);
        showCursor(true);
    }
    unregisterClass(w.className);
}

int runDemo()
{
    mainWindow.instance = nullptr;
    // What the scene needs no GL context for is made on worker threads
    // while the window and its context open.
    ScenePreparation preparation;
    openWindow(mainWindow);
    if (mainWindow.window == nullptr) {
        // Without a window or a GL context there is nothing to show: say so
        // and end, having released whatever was made.
        std::fprintf(stderr, "invite: %s\n", failure != nullptr ? failure : "no window");
        closeWindow(mainWindow);
        return 1;
    }

    applyGlDefaults();
    setViewport(0, 0, mainWindow.width, mainWindow.height);
    frameClock.timeMs = 0;
    openFrameLog();

    {
        auto scene = std::make_unique<DemoScene>(std::move(preparation));
        scene->drawFrame();
        presentFrame(mainWindow);
        frameCount = 1;

        while (!quitRequested) {
            Message message;
            if (peekMessage(message)) {
                if (message.id == msg::quit) {
                    quitRequested = 1;
                    break;
                }
                translateMessage(message);
                dispatchMessage(message);
            } else if (mainWindow.active) {
                advanceFrameClock(frameClock, frameCount, timeMs);
                glLoadIdentity();
                setViewport(0, 0, mainWindow.width, mainWindow.height);
                clearBuffers(true, true, true);
                titleText.assign("");
                scene->drawFrame();
                updateTitle(mainWindow);
                presentFrame(mainWindow);
                resetKeyboard();
                resetMouse();
                ++frameCount;
            } else {
                waitMessage();
            }
        }
        // The scene goes while its context is still current: the music
        // fades out first, then the members are released.
    }
    closeWindow(mainWindow);
    if (frameLog != nullptr) {
        std::fprintf(frameLog, "exit 0\n");
        std::fclose(frameLog);
    }
    return 0;
}
