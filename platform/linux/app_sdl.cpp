#include "platform/app.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <deque>
#include <vector>

#include "platform/desktop_loop.h"
#include "platform/linux/gl_surface.h"
#include "platform/linux/sdl_events.h"
#include "platform/program_icon.h"

namespace platform {
namespace {

// The backend's own state: the window, its context, the events translated
// and not yet handed on, and what the translation keeps.
struct Backend {
    AppCallbacks callbacks;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool videoUp = false;
    bool fullscreen = false;
    SdlWindowState state;
    std::deque<Event> queue;
    std::vector<Event> translated;
    const char* failure = nullptr;
};

Backend& backend()
{
    static Backend b;
    return b;
}

bool ensureVideo()
{
    Backend& b = backend();
    if (b.videoUp) return true;
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    // The program's name where the desktop shows it (sound mixers, power
    // management); the window's class is set on the window (setClassName).
    SDL_SetHint(SDL_HINT_APP_NAME, "invite");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // A window nobody can see is no window: the offscreen and dummy drivers
    // count only when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    bool invisible = driver != nullptr && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    if (invisible && SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_DisableScreenSaver();
    b.videoUp = true;
    return true;
}

void stopVideo()
{
    Backend& b = backend();
    if (!b.videoUp) return;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    b.videoUp = false;
}

// X11 keeps a window's class in WM_CLASS; set it before the window is mapped.
void setClassName(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    XClassHint* hint = XAllocClassHint();
    if (hint == nullptr) return;
    char name[] = "invite";
    char cls[] = "OpenGL2";
    hint->res_name = name;
    hint->res_class = cls;
    XSetClassHint(info.info.x11.display, info.info.x11.window, hint);
    XFree(hint);
}

void setIcon(SDL_Window* window)
{
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, programIconSize, programIconSize, 32, SDL_PIXELFORMAT_RGBA32);
    if (icon == nullptr) return;
    uint8_t pixels[programIconSize * programIconSize * 4];
    drawProgramIcon(pixels);
    for (int y = 0; y < programIconSize; ++y) {
        std::memcpy(static_cast<Uint8*>(icon->pixels) + y * icon->pitch, pixels + y * programIconSize * 4,
                    programIconSize * 4);
    }
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

// Hands an event to the program at once, as Windows sends the messages of
// making and showing a window.
void send(const Event& e)
{
    const AppCallbacks& c = backend().callbacks;
    if (c.event != nullptr) c.event(e, c.user);
}

Event sizeEvent(EventType type)
{
    Backend& b = backend();
    SDL_GetWindowSize(b.window, &b.state.width, &b.state.height);
    Event e;
    e.type = type;
    e.width = b.state.width;
    e.height = b.state.height;
    return e;
}

void queueTranslated(const SDL_Event& sdl)
{
    Backend& b = backend();
    b.state.modifiers = static_cast<Uint16>(SDL_GetModState());
    b.state.buttons = SDL_GetMouseState(&b.state.mouseX, &b.state.mouseY);
    b.translated.clear();
    translateSdlEvent(sdl, b.state, b.translated);
    for (const Event& e : b.translated) {
        // A signal while a close waits already asks nothing new.
        if (e.type == EventType::closeAsked) {
            bool queued = false;
            for (const Event& q : b.queue) queued = queued || q.type == EventType::closeAsked;
            if (queued) continue;
        }
        b.queue.push_back(e);
    }
}

void pumpEvents()
{
    SDL_Event e;
    while (backend().queue.empty() && SDL_PollEvent(&e)) queueTranslated(e);
}

}  // namespace

void requestGlSurface()
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
}

SDL_Window* appWindow() { return backend().window; }

bool openWindow(const AppConfig& config, const AppCallbacks& callbacks)
{
    Backend& b = backend();
    b.callbacks = callbacks;
    b.failure = nullptr;
    b.queue.clear();
    b.state = SdlWindowState{};
    if (!ensureVideo()) {
        b.failure = "no window could be made (is there a display?)";
        return false;
    }
    // The surface is fixed when an SDL window is made: the window gets the
    // only one the program asks for.
    requestGlSurface();
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (config.fullscreen) {
        flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP;
        x = y = 0;
    }
    b.fullscreen = config.fullscreen;
    b.window = SDL_CreateWindow(config.title, x, y, config.width, config.height, flags);
    if (b.window == nullptr) {
        stopVideo();
        b.failure = "no window could be made (is there a display?)";
        return false;
    }
    setClassName(b.window);
    setIcon(b.window);
    b.state.windowId = SDL_GetWindowID(b.window);
    send(sizeEvent(EventType::restored));
    b.context = SDL_GL_CreateContext(b.window);
    if (b.context == nullptr || SDL_GL_MakeCurrent(b.window, b.context) != 0) {
        if (b.context != nullptr) SDL_GL_DeleteContext(b.context);
        b.context = nullptr;
        SDL_DestroyWindow(b.window);
        b.window = nullptr;
        stopVideo();
        b.failure = "no OpenGL context in the compatibility profile";
        return false;
    }
    // The swap interval stays the driver's default: the program sets none.
    SDL_ShowWindow(b.window);
    if (config.startMaximised) SDL_MaximizeWindow(b.window);
    SDL_RaiseWindow(b.window);
    send(sizeEvent(config.startMaximised ? EventType::resized : EventType::restored));
    return true;
}

void closeWindow()
{
    Backend& b = backend();
    if (b.window != nullptr) {
        SDL_GL_MakeCurrent(b.window, nullptr);
        if (b.context != nullptr) SDL_GL_DeleteContext(b.context);
        b.context = nullptr;
        SDL_DestroyWindow(b.window);
        b.window = nullptr;
    }
    if (b.fullscreen) {
        restoreDisplayMode();
        SDL_ShowCursor(SDL_ENABLE);
        b.fullscreen = false;
    }
    b.queue.clear();
    stopVideo();
}

const char* appFailure() { return backend().failure; }

bool runApp(const AppConfig& config, const AppCallbacks& callbacks) { return runDesktopApp(config, callbacks); }

bool handleEvent()
{
    Backend& b = backend();
    if (b.videoUp) pumpEvents();
    if (b.queue.empty()) return false;
    const Event e = b.queue.front();
    b.queue.pop_front();
    // Key-downs start text input so that the characters follow them.
    if (e.type == EventType::keyDown && !SDL_IsTextInputActive()) SDL_StartTextInput();
    send(e);
    return true;
}

void waitForEvent(uint32_t timeoutMs)
{
    Backend& b = backend();
    if (!b.queue.empty() || !b.videoUp) return;
    SDL_Event e;
    const int got = timeoutMs == 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, static_cast<int>(timeoutMs));
    if (got) queueTranslated(e);
}

void presentFrame()
{
    if (backend().window != nullptr) SDL_GL_SwapWindow(backend().window);
}

void setWindowTitle(const char* title)
{
    if (backend().window != nullptr) SDL_SetWindowTitle(backend().window, title);
}

bool switchDisplayMode(int32_t width, int32_t height, int32_t frequency)
{
    // Checked against the modes SDL offers; the window is then made at that
    // size without a frame.
    if (!ensureVideo()) return false;
    SDL_DisplayMode want{};
    want.w = width;
    want.h = height;
    want.refresh_rate = frequency;
    SDL_DisplayMode got{};
    if (SDL_GetClosestDisplayMode(0, &want, &got) == nullptr) return false;
    if (got.w != want.w || got.h != want.h) return false;
    return frequency == 0 || got.refresh_rate == frequency;
}

void restoreDisplayMode()
{
    if (backend().window != nullptr) SDL_SetWindowFullscreen(backend().window, 0);
}

}  // namespace platform
