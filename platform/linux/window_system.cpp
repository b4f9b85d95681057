/*
 * Maps the program's window, message and GL calls onto SDL. SDL events become messages in one
 * queue; peekMessage takes them out one at a time and dispatchMessage hands them to the window's
 * procedure, while createWindow and showWindow call that procedure directly. Classes, queue and
 * windows share one state object without a lock, so the calls belong on one thread. A class must
 * be registered before createWindow can use it, and a GL context is made from a device context,
 * which needs a window. Video starts on first need and ends with the last window.
 */
#include "platform/window_system.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/linux/window_record.h"
#include "platform/program_icon.h"

namespace platform {
namespace {

struct ClassEntry {
    std::string name;
    WindowClass windowClass;
};

// The window system's own state: registered classes, the one queue of
// messages translated from SDL events, and the windows that exist.
struct System {
    std::vector<ClassEntry> classes;
    std::deque<Message> queue;
    std::vector<WindowRecord*> windows;
    bool videoUp = false;
};

// Built on the first call, so it is ready for whichever function needs it first.
System& sys()
{
    static System s;
    return s;
}

// Starts SDL's video part once; later calls return at once until destroyWindow has shut it down. A
// failed start leaves videoUp false, so the next call tries again.
bool ensureVideo()
{
    System& s = sys();
    if (s.videoUp) return true;
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    // The program's name where the desktop shows it (sound mixers, power
    // management); the window class is set on each window (setClassName).
    SDL_SetHint(SDL_HINT_APP_NAME, "invite");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // A window nobody can see is no window: the offscreen and dummy drivers
    // count only when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    bool invisible = driver != nullptr && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    if (invisible && SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
        // Balances the successful start above, since SDL counts starts and quits.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_DisableScreenSaver();
    s.videoUp = true;
    return true;
}

// Null for an event whose window has been destroyed in the meantime; translateEvent then drops the
// event.
WindowRecord* findWindow(Uint32 sdlId)
{
    for (WindowRecord* w : sys().windows) {
        if (w->sdlWindow != nullptr && SDL_GetWindowID(w->sdlWindow) == sdlId) return w;
    }
    return nullptr;
}

// The oldest window still open. It stands in where a request names no window: a quit, or leaving
// full screen.
WindowRecord* firstWindow() { return sys().windows.empty() ? nullptr : sys().windows.front(); }

// Queues the message for a later peekMessage; the window procedure does not run here.
void post(WindowHandle w, uint32_t id, WordParam wp, LongParam lp) { sys().queue.push_back(Message{w, id, wp, lp}); }

// Runs the window procedure at once, past the queue, and returns its result. No window or no
// procedure gives 0.
Result send(WindowHandle w, uint32_t id, WordParam wp, LongParam lp)
{
    if (w == nullptr || w->proc == nullptr) return 0;
    return w->proc(w, id, wp, lp);
}

// Virtual-key code for an SDL key; keys with no code of their own get
// key::extended plus their scancode, so the shell passes them on.
int virtualKey(const SDL_Keysym& k)
{
    SDL_Keycode c = k.sym;
    // SDL names letter keys by their lower-case characters, while the codes are upper case: SDLK_c
    // gives 'A' + 2, which is 'C', whether or not shift is held.
    if (c >= SDLK_a && c <= SDLK_z) return 'A' + (c - SDLK_a);
    if (c >= SDLK_0 && c <= SDLK_9) return '0' + (c - SDLK_0);
    // SDL numbers F1 to F12 consecutively, so F5 gives key::f1 + 4.
    if (c >= SDLK_F1 && c <= SDLK_F12) return key::f1 + (c - SDLK_F1);
    switch (c) {
    case SDLK_BACKSPACE: return key::back;
    case SDLK_TAB: return key::tab;
    case SDLK_RETURN: case SDLK_KP_ENTER: return key::enter;
    // Left and right keys share one code, so the program cannot tell them apart.
    case SDLK_LSHIFT: case SDLK_RSHIFT: return key::shift;
    case SDLK_LCTRL: case SDLK_RCTRL: return key::control;
    case SDLK_LALT: case SDLK_RALT: return key::menu;
    case SDLK_PAUSE: return key::pause;
    case SDLK_ESCAPE: return key::escape;
    case SDLK_SPACE: return key::space;
    case SDLK_PAGEUP: return key::pageUp;
    case SDLK_PAGEDOWN: return key::pageDown;
    case SDLK_END: return key::end;
    case SDLK_HOME: return key::home;
    case SDLK_LEFT: return key::left;
    case SDLK_UP: return key::up;
    case SDLK_RIGHT: return key::right;
    case SDLK_DOWN: return key::down;
    case SDLK_INSERT: return key::insert;
    case SDLK_DELETE: return key::del;
    default: return key::extended + static_cast<int>(k.scancode);
    }
}

// Reads the modifiers as SDL holds them when the event is translated, not when the message is
// dispatched.
WordParam modifierFlags()
{
    SDL_Keymod m = SDL_GetModState();
    WordParam f = 0;
    if (m & KMOD_SHIFT) f |= mouseFlag::shift;
    if (m & KMOD_CTRL) f |= mouseFlag::control;
    return f;
}

WordParam buttonFlags(Uint32 buttons)
{
    WordParam f = modifierFlags();
    if (buttons & SDL_BUTTON_LMASK) f |= mouseFlag::left;
    if (buttons & SDL_BUTTON_RMASK) f |= mouseFlag::right;
    if (buttons & SDL_BUTTON_MMASK) f |= mouseFlag::middle;
    return f;
}

// Refreshes the size in the record and queues it with the given kind; the procedure hears of it
// when the message is dispatched.
void reportSize(WindowRecord* w, WordParam kind)
{
    SDL_GetWindowSize(w->sdlWindow, &w->width, &w->height);
    post(w, msg::size, kind, packPoint(w->width, w->height));
}

void translateWindowEvent(WindowRecord* w, const SDL_WindowEvent& e)
{
    switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // Sizes that change while the window is minimised are not reported; the size is read
        // afresh when it comes back.
        if (!w->minimised) reportSize(w, sizeKind::restored);
        break;
    // A window that is iconified or unmapped is out of sight either way.
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        // Minimising can bring both events; the flag lets only the first one post a message.
        if (!w->minimised) {
            w->minimised = true;
            post(w, msg::size, sizeKind::minimised, 0);
        }
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
        // Shown and restored may also come in pairs, or for a window that was never minimised;
        // just the return from minimised is reported here.
        if (w->minimised) {
            w->minimised = false;
            reportSize(w, sizeKind::restored);
        }
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        // Cleared here so that a restored event after this one is not taken for a return from
        // minimised.
        w->minimised = false;
        reportSize(w, sizeKind::maximised);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        // Closing is only a request: the window stays until destroyWindow is called.
        post(w, msg::close, 0, 0);
        break;
    default:
        break;
    }
}

void translateEvent(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_WINDOWEVENT:
        if (WindowRecord* w = findWindow(e.window.windowID)) translateWindowEvent(w, e.window);
        break;
    case SDL_QUIT:
        // Interrupt and terminate signals end the demo as closing the window
        // does. (Closing the last window itself arrives as a window event.)
        if (WindowRecord* w = firstWindow()) {
            bool closeQueued = false;
            for (const Message& m : sys().queue) closeQueued = closeQueued || m.id == msg::close;
            if (!closeQueued) post(w, msg::close, 0, 0);
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (WindowRecord* w = findWindow(e.key.windowID)) {
            // The long parameter tells a held key's repeats (0x40000000) from its first press and
            // its release (0).
            post(w, e.type == SDL_KEYDOWN ? msg::keyDown : msg::keyUp, static_cast<WordParam>(virtualKey(e.key.keysym)),
                 e.key.repeat ? 0x40000000 : 0);
        }
        break;
    case SDL_TEXTINPUT:
        if (WindowRecord* w = findWindow(e.text.windowID)) {
            // One character message per byte of the typed text.
            for (const char* p = e.text.text; *p != 0; ++p) {
                // SDL gives the text as UTF-8, so an e with an acute accent arrives as two
                // messages, 0xC3 and 0xA9. The cast keeps bytes above 127 from turning negative.
                post(w, msg::character, static_cast<unsigned char>(*p), 0);
            }
        }
        break;
    case SDL_MOUSEMOTION:
        if (WindowRecord* w = findWindow(e.motion.windowID)) {
            post(w, msg::mouseMove, buttonFlags(e.motion.state), packPoint(e.motion.x, e.motion.y));
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (WindowRecord* w = findWindow(e.button.windowID)) {
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            // A third quick press has clicks of 3 and counts as a double click too. Releases are
            // plain button-up messages whatever the count.
            bool twice = down && e.button.clicks >= 2;
            uint32_t id = 0;
            if (e.button.button == SDL_BUTTON_LEFT) {
                id = twice ? msg::leftButtonDoubleClick : down ? msg::leftButtonDown : msg::leftButtonUp;
            } else if (e.button.button == SDL_BUTTON_RIGHT) {
                id = twice ? msg::rightButtonDoubleClick : down ? msg::rightButtonDown : msg::rightButtonUp;
            } else if (e.button.button == SDL_BUTTON_MIDDLE) {
                id = twice ? msg::middleButtonDoubleClick : down ? msg::middleButtonDown : msg::middleButtonUp;
            }
            // Other buttons leave id at 0 and post nothing. The event names just the button that
            // changed, so the buttons held are asked for separately.
            if (id != 0) post(w, id, buttonFlags(SDL_GetMouseState(nullptr, nullptr)), packPoint(e.button.x, e.button.y));
        }
        break;
    case SDL_MOUSEWHEEL:
        if (WindowRecord* w = findWindow(e.wheel.windowID)) {
            // Wheel steps of 120 per notch, the point in screen coordinates.
            int gx = 0, gy = 0;
            SDL_GetGlobalMouseState(&gx, &gy);
            int delta = e.wheel.y * 120;
            // A flipped wheel reports its steps with the opposite sign; this turns them back.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) delta = -delta;
            // The signed step goes into bits 16 to 31 and the button flags below it. One notch
            // down is -120, which as 16 bits is 0xFF88, so the parameter starts as 0xFF880000;
            // without the 16-bit cast the sign would spill into higher bits.
            WordParam wp = (static_cast<WordParam>(static_cast<uint16_t>(delta)) << 16) |
                           buttonFlags(SDL_GetMouseState(nullptr, nullptr));
            post(w, msg::mouseWheel, wp, packPoint(gx, gy));
        }
        break;
    default:
        break;
    }
}

// Stops at the first event that yields a message and leaves the rest with SDL. Messages already
// queued therefore come out before newer events are looked at, and events that yield none are
// passed over.
void pumpEvents()
{
    SDL_Event e;
    while (sys().queue.empty() && SDL_PollEvent(&e)) translateEvent(e);
}

}  // namespace

// SDL must have its video part up to take these attributes, so callers start video first. The
// sizes are minimums: the driver may give more.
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

// Names are compared by content, and a name already taken is refused, leaving the first
// registration in place.
bool registerClass(const WindowClass& windowClass)
{
    System& s = sys();
    for (const ClassEntry& c : s.classes) {
        if (c.name == windowClass.className) return false;
    }
    s.classes.push_back(ClassEntry{windowClass.className, windowClass});
    s.classes.back().windowClass.className = s.classes.back().name.c_str();
    return true;
}

// Windows already made from the class keep working, since createWindow copies the procedure into
// their records.
bool unregisterClass(const char* className)
{
    System& s = sys();
    for (auto it = s.classes.begin(); it != s.classes.end(); ++it) {
        if (it->name == className) {
            s.classes.erase(it);
            return true;
        }
    }
    return false;
}

namespace {
// X11 keeps a window's class in WM_CLASS; set it before the window is mapped.
void setClassName(SDL_Window* window, const char* className)
{
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo checks this version, so it has to be filled in before the call.
    SDL_VERSION(&info.version);
    // Under another window system, such as Wayland, there is no WM_CLASS to set.
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    XClassHint* hint = XAllocClassHint();
    if (hint == nullptr) return;
    char name[] = "invite";
    // The hint's fields are non-const pointers, hence the local copy. XFree releases only the hint
    // itself; both strings stay owned by this function.
    std::string cls = className;
    hint->res_name = name;
    hint->res_class = cls.data();
    XSetClassHint(info.info.x11.display, info.info.x11.window, hint);
    XFree(hint);
}

// The caller frees the surface; null when SDL cannot make one.
SDL_Surface* makeIcon()
{
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, programIconSize, programIconSize, 32, SDL_PIXELFORMAT_RGBA32);
    if (icon == nullptr) return nullptr;
    uint8_t pixels[programIconSize * programIconSize * 4];
    drawProgramIcon(pixels);
    for (int y = 0; y < programIconSize; ++y) {
        // Copied row by row, because the surface's pitch may be wider than the packed rows of
        // programIconSize * 4 bytes.
        std::memcpy(static_cast<Uint8*>(icon->pixels) + y * icon->pitch, pixels + y * programIconSize * 4,
                    programIconSize * 4);
    }
    return icon;
}
}  // namespace

// Returns null when the class is unknown, video cannot start or SDL refuses the window. The new
// window stays hidden until showWindow, and its record belongs to this layer until destroyWindow
// deletes it.
WindowHandle createWindow(uint32_t exStyle, const char* className, const char* title, uint32_t windowStyle, int x,
                          int y, int width, int height)
{
    const WindowClass* found = nullptr;
    for (const ClassEntry& c : sys().classes) {
        if (c.name == className) found = &c.windowClass;
    }
    if (found == nullptr || !ensureVideo()) return nullptr;
    // The pixel format is fixed when an SDL window is made, so the window
    // gets the only one the program asks for: double-buffered, 24 depth,
    // 8 stencil bits, compatibility profile.
    requestGlSurface();
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if ((windowStyle & style::caption) == 0) flags |= SDL_WINDOW_BORDERLESS;
    if (exStyle & style::exTopmost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    SDL_Window* sdl = SDL_CreateWindow(title, x, y, width, height, flags);
    if (sdl == nullptr) return nullptr;
    setClassName(sdl, className);
    auto* w = new WindowRecord;
    w->sdlWindow = sdl;
    w->proc = found->proc;
    // The resource number only decides whether there is an icon; the picture is always the one
    // makeIcon draws.
    if (found->iconResource != 0) {
        if (SDL_Surface* icon = makeIcon()) {
            SDL_SetWindowIcon(sdl, icon);
            // SDL keeps its own copy of the icon, so the surface can go at once.
            SDL_FreeSurface(icon);
        }
    }
    // Listed before the first message is sent, so that the procedure already finds the window in
    // the shared state.
    sys().windows.push_back(w);
    SDL_GetWindowSize(sdl, &w->width, &w->height);
    // Sent, not posted: the procedure runs with this handle before the caller has received it.
    send(w, msg::size, sizeKind::restored, packPoint(w->width, w->height));
    return w;
}

// Takes a handle from createWindow that has not been destroyed yet; afterwards it points to freed
// memory.
bool destroyWindow(WindowHandle window)
{
    if (window == nullptr) return false;
    System& s = sys();
    for (auto it = s.windows.begin(); it != s.windows.end(); ++it) {
        if (*it == window) {
            s.windows.erase(it);
            break;
        }
    }
    for (auto it = s.queue.begin(); it != s.queue.end();) {
        // Messages still waiting for this window hold its pointer, so they leave the queue before
        // the record is deleted.
        it = it->window == window ? s.queue.erase(it) : it + 1;
    }
    SDL_DestroyWindow(window->sdlWindow);
    delete window;
    // The last window takes SDL's video part down with it; ensureVideo starts it again when next
    // needed.
    if (s.windows.empty() && s.videoUp) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        s.videoUp = false;
    }
    return true;
}

void showWindow(WindowHandle window, int maximised)
{
    if (window == nullptr) return;
    SDL_ShowWindow(window->sdlWindow);
    if (maximised) SDL_MaximizeWindow(window->sdlWindow);
    SDL_RaiseWindow(window->sdlWindow);
    // Read after the calls above, as maximising may have changed the size. If the window manager
    // resizes the window later, that arrives as an ordinary size event.
    SDL_GetWindowSize(window->sdlWindow, &window->width, &window->height);
    send(window, msg::size, maximised ? sizeKind::maximised : sizeKind::restored,
         packPoint(window->width, window->height));
}

void setWindowText(WindowHandle window, const char* text)
{
    if (window != nullptr) SDL_SetWindowTitle(window->sdlWindow, text);
}

Rect adjustWindowRect(Rect client, uint32_t, uint32_t)
{
    // SDL places and sizes the client area itself; the frame is the window
    // manager's and is not counted.
    return client;
}

// Width of the first display's desktop, or 0 when it cannot be found out. It starts video itself,
// so it can be asked before a window exists.
int screenWidth()
{
    SDL_DisplayMode mode;
    if (!ensureVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0) return 0;
    return mode.w;
}

int screenHeight()
{
    SDL_DisplayMode mode;
    if (!ensureVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0) return 0;
    return mode.h;
}

Point screenToClient(WindowHandle window, Point screen)
{
    if (window == nullptr) return screen;
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(window->sdlWindow, &wx, &wy);
    // SDL's window position is the client area's top left corner. With the window at (100, 50),
    // the screen point (130, 90) becomes (30, 40).
    return Point{screen.x - wx, screen.y - wy};
}

// Never waits. When it returns false the caller's message is left unchanged.
bool peekMessage(Message& message)
{
    // SDL is asked only while video is up, but messages posted earlier are still handed out
    // without it.
    if (sys().videoUp) pumpEvents();
    if (sys().queue.empty()) return false;
    message = sys().queue.front();
    sys().queue.pop_front();
    return true;
}

void translateMessage(const Message& message)
{
    // Key-downs start text input so that character messages follow them.
    if (message.id == msg::keyDown && !SDL_IsTextInputActive()) SDL_StartTextInput();
}

Result dispatchMessage(const Message& message)
{
    return send(message.window, message.id, message.wParam, message.lParam);
}

// Returns at once if a message is queued, else blocks for one SDL event. That event may yield no
// message, so a peekMessage after this can still come back empty.
void waitMessage()
{
    if (!sys().queue.empty()) return;
    SDL_Event e;
    if (SDL_WaitEvent(&e)) translateEvent(e);
}

// Queued behind the messages already waiting, which are therefore handled first.
void postQuitMessage() { post(firstWindow(), msg::quit, 0, 0); }

// Does nothing for any message: a close passed on to here leaves the window open.
Result defaultWindowProc(WindowHandle, uint32_t, WordParam, LongParam) { return 0; }

// Answers for shift, control and menu only; other codes read as up.
int16_t keyState(int virtualKeyCode)
{
    SDL_Keymod m = SDL_GetModState();
    bool down = false;
    if (virtualKeyCode == key::shift) down = (m & KMOD_SHIFT) != 0;
    else if (virtualKeyCode == key::control) down = (m & KMOD_CTRL) != 0;
    else if (virtualKeyCode == key::menu) down = (m & KMOD_ALT) != 0;
    // -32768 sets just the top bit of the 16 bits, so a held key shows both as a negative value
    // and under the mask 0x8000.
    return down ? static_cast<int16_t>(-32768) : static_cast<int16_t>(0);
}

// Without a mode, the first window leaves full screen. With one, the result tells whether the
// first display offers exactly that mode.
int changeDisplaySettings(const DisplayMode* mode, uint32_t)
{
    WindowRecord* w = firstWindow();
    if (mode == nullptr) {
        if (w != nullptr) SDL_SetWindowFullscreen(w->sdlWindow, 0);
        return displayChangeSuccessful;
    }
    if (!ensureVideo()) return displayChangeFailed;
    SDL_DisplayMode want{};
    want.w = static_cast<int>(mode->width);
    want.h = static_cast<int>(mode->height);
    // A rate of 0 leaves the refresh rate open, and the comparison below is then skipped.
    want.refresh_rate = (mode->fields & displayField::frequency) ? static_cast<int>(mode->frequency) : 0;
    SDL_DisplayMode got{};
    if (SDL_GetClosestDisplayMode(0, &want, &got) == nullptr) return displayChangeFailed;
    // SDL may answer with a larger mode than asked for: 1024 x 768 for a wanted 800 x 600 is
    // refused here.
    if (got.w != want.w || got.h != want.h) return displayChangeFailed;
    if (want.refresh_rate != 0 && got.refresh_rate != want.refresh_rate) return displayChangeFailed;
    return displayChangeSuccessful;
}

int showCursor(bool show) { return SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE) == SDL_ENABLE ? 0 : -1; }

// The record only points to the window, so release it before the window is destroyed.
DeviceHandle getDeviceContext(WindowHandle window)
{
    if (window == nullptr) return nullptr;
    auto* d = new DeviceRecord;
    d->window = window;
    return d;
}

bool releaseDeviceContext(WindowHandle, DeviceHandle device)
{
    delete device;
    return device != nullptr;
}

// Returns 1, the index of the single format, when the request asks for no more than that, else 0.
// A double-buffered request with 24 depth, 8 stencil and 32 colour bits gives 1; 32 depth bits
// give 0.
int choosePixelFormat(DeviceHandle device, const PixelFormat& format)
{
    if (device == nullptr) return 0;
    // The window's own format (see createWindow) is the only one there is.
    bool fits = format.doubleBuffer && format.depthBits <= 24 && format.stencilBits <= 8 && format.colourBits <= 32;
    return fits ? 1 : 0;
}

// Changes nothing, as the format was fixed with the window; it accepts only the index
// choosePixelFormat gives.
bool setPixelFormat(DeviceHandle device, int formatIndex, const PixelFormat&)
{
    return device != nullptr && formatIndex == 1;
}

// SDL also makes the new context current on the calling thread. The returned record is freed by
// deleteGlContext.
GlContextHandle createGlContext(DeviceHandle device)
{
    if (device == nullptr || device->window == nullptr) return nullptr;
    SDL_GLContext c = SDL_GL_CreateContext(device->window->sdlWindow);
    if (c == nullptr) return nullptr;
    // The swap interval stays the driver's default: the program sets none.
    auto* g = new GlContextRecord;
    g->context = c;
    return g;
}

// A null context releases the current one, but a device with a window is needed even then.
bool makeCurrent(DeviceHandle device, GlContextHandle context)
{
    if (device == nullptr || device->window == nullptr) return false;
    return SDL_GL_MakeCurrent(device->window->sdlWindow, context != nullptr ? context->context : nullptr) == 0;
}

// Belongs before destroyWindow, since destroying the last window shuts down the video part that
// SDL needs to delete a context.
bool deleteGlContext(GlContextHandle context)
{
    if (context == nullptr) return false;
    SDL_GL_DeleteContext(context->context);
    delete context;
    return true;
}

bool swapBuffers(DeviceHandle device)
{
    if (device == nullptr || device->window == nullptr) return false;
    SDL_GL_SwapWindow(device->window->sdlWindow);
    // SDL_GL_SwapWindow reports no result, so true means only that there was a window to swap.
    return true;
}

}  // namespace platform
