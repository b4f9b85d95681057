/*
 * Runs the program's one window on Win32, with an OpenGL context made through WGL. openWindow
 * stores the callbacks, then makes the class, window, device context, pixel format and GL context
 * in that order; fail and closeWindow take them down in reverse. Messages travel from handleEvent
 * through DispatchMessageA to programWindowProc, which asks meaningOf what they mean and passes
 * any event to the stored callback. All of this shares the single Backend, which has no lock, so
 * the calls belong on the thread that made the window.
 */
#include "platform/app.h"

#include <windows.h>

#include <cstdio>

#include "platform/desktop_loop.h"
#include "platform/win32/window_device.h"
#include "platform/win32/window_messages.h"

namespace platform {
namespace {

constexpr const char* className = "OpenGL2";
constexpr int iconResource = 101;
// With no WS_THICKFRAME or WS_MAXIMIZEBOX the user cannot drag the border or press a maximise
// button; openWindow can still maximise the window through ShowWindow.
constexpr DWORD windowedStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// The backend's own state: the class, the window, its device and GL
// contexts, and where the window procedure sends the events.
struct Backend {
    AppCallbacks callbacks;
    HBRUSH background = nullptr;
    HWND window = nullptr;
    HDC device = nullptr;
    HGLRC context = nullptr;
    bool fullscreen = false;
    const char* failure = nullptr;
};

Backend& backend()
{
    static Backend b;
    return b;
}

HINSTANCE instance() { return GetModuleHandleA(nullptr); }

void registerClass()
{
    Backend& b = backend();
    b.background = CreateSolidBrush(RGB(0, 0, 0));
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // CS_DBLCLKS makes Windows send the double-click messages meaningOf handles. CS_OWNDC gives
    // the window one lasting device context, so the handle taken in openWindow serves every frame.
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS | CS_OWNDC;
    wc.lpfnWndProc = programWindowProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = instance();
    wc.hIcon = LoadIconA(instance(), MAKEINTRESOURCEA(iconResource));
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = b.background;
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = className;
    wc.hIconSm = nullptr;
    // A failure shows as a window that cannot be made.
    RegisterClassExA(&wc);
}

// The window must be destroyed first: Windows does not unregister a class that still has one.
void unregisterClass()
{
    Backend& b = backend();
    UnregisterClassA(className, instance());
    if (b.background != nullptr) DeleteObject(b.background);
    b.background = nullptr;
}

// Gives back, last first, what the steps before a failed one made.
bool fail(const char* reason)
{
    Backend& b = backend();
    if (b.context != nullptr) wglDeleteContext(b.context);
    b.context = nullptr;
    if (b.device != nullptr) ReleaseDC(b.window, b.device);
    b.device = nullptr;
    if (b.window != nullptr) DestroyWindow(b.window);
    b.window = nullptr;
    unregisterClass();
    b.failure = reason;
    return false;
}

}  // namespace

LRESULT CALLBACK programWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const MessageMeaning meaning = meaningOf(window, message, wParam, lParam);
    const AppCallbacks& c = backend().callbacks;
    if (meaning.hasEvent && c.event != nullptr) c.event(meaning.event, c.user);
    return meaning.answered ? 0 : DefWindowProcA(window, message, wParam, lParam);
}

HDC windowDeviceContext() { return backend().device; }

bool openWindow(const AppConfig& config, const AppCallbacks& callbacks)
{
    Backend& b = backend();
    // Set before the window exists, because CreateWindowExA already sends messages to
    // programWindowProc; a callback run then finds window, device and context still null.
    b.callbacks = callbacks;
    b.failure = nullptr;
    b.fullscreen = config.fullscreen;
    registerClass();

    DWORD style = windowedStyle;
    DWORD exStyle = 0;
    int x = 0, y = 0, width = config.width, height = config.height;
    if (config.fullscreen) {
        style = WS_POPUP;
        exStyle = WS_EX_TOPMOST;
    } else {
        // config gives the drawing area, and the frame is added around it. If 800 by 600 grows to
        // 806 by 629, a 1920 by 1080 screen puts the window at x = 557, y = 225.
        RECT r{0, 0, config.width, config.height};
        AdjustWindowRectEx(&r, style, FALSE, exStyle);
        width = r.right - r.left;
        height = r.bottom - r.top;
        x = (GetSystemMetrics(SM_CXSCREEN) - width) >> 1;
        y = (GetSystemMetrics(SM_CYSCREEN) - height) >> 1;
    }
    b.window = CreateWindowExA(exStyle, className, config.title, style, x, y, width, height, nullptr, nullptr,
                               instance(), nullptr);
    if (b.window == nullptr) return fail("no window could be made (is there a display?)");
    b.device = GetDC(b.window);
    if (b.device == nullptr) return fail("the window has no device context");

    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cDepthBits = 24;
    pfd.cStencilBits = 8;
    pfd.iLayerType = PFD_MAIN_PLANE;
    const int format = ChoosePixelFormat(b.device, &pfd);
    // wglCreateContext needs the format already set, and Windows lets a window's format be set
    // only once.
    if (format == 0 || !SetPixelFormat(b.device, format, &pfd)) {
        return fail("no double-buffered pixel format with 24 depth and 8 stencil bits");
    }
    b.context = wglCreateContext(b.device);
    if (b.context == nullptr || !wglMakeCurrent(b.device, b.context)) {
        return fail("no OpenGL context in the compatibility profile");
    }
    // Shown last, so the size message this brings reaches the callback with the GL context already
    // current.
    ShowWindow(b.window, config.startMaximised ? SW_MAXIMIZE : SW_SHOWNORMAL);
    return true;
}

void closeWindow()
{
    Backend& b = backend();
    if (b.window != nullptr) {
        if (b.device != nullptr) {
            // The context is released from this thread before it is deleted, and the device
            // context goes back while its window still exists.
            wglMakeCurrent(b.device, nullptr);
            if (b.context != nullptr) wglDeleteContext(b.context);
            b.context = nullptr;
            ReleaseDC(b.window, b.device);
            b.device = nullptr;
        }
        DestroyWindow(b.window);
        b.window = nullptr;
    }
    if (b.fullscreen) {
        restoreDisplayMode();
        ShowCursor(TRUE);
        b.fullscreen = false;
    }
    unregisterClass();
}

const char* appFailure() { return backend().failure; }

bool runApp(const AppConfig& config, const AppCallbacks& callbacks) { return runDesktopApp(config, callbacks); }

// Takes at most one message and tells whether there was one, so a caller can loop until false. The
// callback can run even when this returns false, since PeekMessageA also delivers messages sent
// directly to the window.
bool handleEvent()
{
    // Every message of this thread, so that WM_QUIT, which belongs to no
    // window, is seen as well.
    MSG m{};
    if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) return false;
    if (m.message == WM_QUIT) {
        const AppCallbacks& c = backend().callbacks;
        if (c.event != nullptr) c.event(Event{EventType::closeAsked}, c.user);
        return true;
    }
    // Queues a WM_CHAR for a key press that types something; a later call picks it up.
    TranslateMessage(&m);
    DispatchMessageA(&m);
    return true;
}

// A timeout of 0 means wait without limit, not return at once. Messages already seen by a peek may
// not end the wait, so empty the queue through handleEvent first.
void waitForEvent(uint32_t timeoutMs)
{
    if (timeoutMs == 0) WaitMessage();
    else MsgWaitForMultipleObjects(0, nullptr, FALSE, timeoutMs, QS_ALLINPUT);
}

void presentFrame()
{
    if (backend().device != nullptr) SwapBuffers(backend().device);
}

void setWindowTitle(const char* title)
{
    if (backend().window != nullptr) SetWindowTextA(backend().window, title);
}

bool switchDisplayMode(int32_t width, int32_t height, int32_t frequency)
{
    DEVMODEA dm{};
    dm.dmSize = sizeof dm;
    dm.dmBitsPerPel = 32;
    dm.dmPelsWidth = static_cast<DWORD>(width);
    dm.dmPelsHeight = static_cast<DWORD>(height);
    dm.dmDisplayFrequency = static_cast<DWORD>(frequency);
    dm.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    // Left out of dmFields, a frequency of 0 lets the driver choose its default rate.
    if (frequency != 0) dm.dmFields |= DM_DISPLAYFREQUENCY;
    return ChangeDisplaySettingsA(&dm, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
}

void restoreDisplayMode() { ChangeDisplaySettingsA(nullptr, 0); }

// text must not be null; a null caption reads Error in both places.
int messageBox(const char* text, const char* caption, bool warning)
{
    // On standard error as well, as on Linux, for whoever started the
    // program from a console; a GUI program without one writes nowhere.
    std::fprintf(stderr, "%s: %s\n", caption != nullptr ? caption : "Error", text);
    std::fflush(stderr);
    return MessageBoxA(backend().window, text, caption, MB_OK | (warning ? MB_ICONWARNING : 0));
}

}  // namespace platform
