#include "platform/window_system.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

// The window system on Win32 itself: the handles the shell holds are the
// system's own (HWND, HDC, HGLRC), the message ids and parameters are
// Windows' own values, and each call is the Win32 or WGL call of that name.
namespace platform {
namespace {

HWND hwnd(WindowHandle w) { return reinterpret_cast<HWND>(w); }
WindowHandle handle(HWND w) { return reinterpret_cast<WindowHandle>(w); }
HDC hdc(DeviceHandle d) { return reinterpret_cast<HDC>(d); }
HGLRC hglrc(GlContextHandle c) { return reinterpret_cast<HGLRC>(c); }

HINSTANCE instance() { return GetModuleHandleA(nullptr); }

// A registered class and the shell's procedure for its windows.
struct ClassEntry {
    std::string name;
    ATOM atom = 0;
    WindowProc proc = nullptr;
    HBRUSH background = nullptr;
};

// A window that exists and the procedure its messages go to.
struct WindowEntry {
    HWND window = nullptr;
    WindowProc proc = nullptr;
};

struct System {
    std::vector<ClassEntry> classes;
    std::vector<WindowEntry> windows;
    MSG lastPeeked{};
};

System& sys()
{
    static System s;
    return s;
}

WindowProc procFor(HWND window)
{
    System& s = sys();
    for (const WindowEntry& w : s.windows) {
        if (w.window == window) return w.proc;
    }
    // The first messages of a window arrive inside CreateWindowExA, before
    // anybody knows its handle: find the procedure by the window's class.
    const ATOM atom = static_cast<ATOM>(GetClassLongPtrA(window, GCW_ATOM));
    for (const ClassEntry& c : s.classes) {
        if (c.atom == atom) {
            s.windows.push_back(WindowEntry{window, c.proc});
            return c.proc;
        }
    }
    return nullptr;
}

void forgetWindow(HWND window)
{
    System& s = sys();
    for (auto it = s.windows.begin(); it != s.windows.end(); ++it) {
        if (it->window == window) {
            s.windows.erase(it);
            return;
        }
    }
}

// The window procedure Windows calls: hands every message to the shell's
// procedure of the window's class, with Windows' own values.
LRESULT CALLBACK systemWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowProc proc = procFor(window);
    LRESULT result = proc != nullptr ? proc(handle(window), message, wParam, lParam)
                                     : DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) forgetWindow(window);
    return result;
}

// The one pixel format the program asks for, as Windows describes it.
PIXELFORMATDESCRIPTOR describe(const PixelFormat& format)
{
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | (format.doubleBuffer ? PFD_DOUBLEBUFFER : 0);
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = static_cast<BYTE>(format.colourBits);
    pfd.cDepthBits = static_cast<BYTE>(format.depthBits);
    pfd.cStencilBits = static_cast<BYTE>(format.stencilBits);
    pfd.iLayerType = PFD_MAIN_PLANE;
    return pfd;
}

}  // namespace

bool registerClass(const WindowClass& windowClass)
{
    ClassEntry entry;
    entry.name = windowClass.className;
    entry.proc = windowClass.proc;
    entry.background = CreateSolidBrush(RGB(0, 0, 0));

    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = windowClass.style;
    wc.lpfnWndProc = systemWindowProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = instance();
    wc.hIcon = windowClass.iconResource != 0 ? LoadIconA(instance(), MAKEINTRESOURCEA(windowClass.iconResource)) : nullptr;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = entry.background;
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = windowClass.className;
    wc.hIconSm = nullptr;
    entry.atom = RegisterClassExA(&wc);
    if (entry.atom == 0) {
        DeleteObject(entry.background);
        return false;
    }
    sys().classes.push_back(entry);
    return true;
}

bool unregisterClass(const char* className)
{
    const bool done = UnregisterClassA(className, instance()) != 0;
    System& s = sys();
    for (auto it = s.classes.begin(); it != s.classes.end(); ++it) {
        if (it->name == className) {
            if (done) {
                DeleteObject(it->background);
                s.classes.erase(it);
            }
            break;
        }
    }
    return done;
}

WindowHandle createWindow(uint32_t exStyle, const char* className, const char* title, uint32_t windowStyle, int x,
                          int y, int width, int height)
{
    HWND window = CreateWindowExA(exStyle, className, title, windowStyle, x, y, width, height, nullptr, nullptr,
                                  instance(), nullptr);
    return handle(window);
}

bool destroyWindow(WindowHandle window) { return window != nullptr && DestroyWindow(hwnd(window)) != 0; }

void showWindow(WindowHandle window, int maximised)
{
    if (window != nullptr) ShowWindow(hwnd(window), maximised ? SW_MAXIMIZE : SW_SHOWNORMAL);
}

void setWindowText(WindowHandle window, const char* text)
{
    if (window != nullptr) SetWindowTextA(hwnd(window), text);
}

Rect adjustWindowRect(Rect client, uint32_t windowStyle, uint32_t exStyle)
{
    RECT r{client.left, client.top, client.right, client.bottom};
    AdjustWindowRectEx(&r, windowStyle, FALSE, exStyle);
    return Rect{r.left, r.top, r.right, r.bottom};
}

int screenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int screenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

Point screenToClient(WindowHandle window, Point screen)
{
    POINT p{screen.x, screen.y};
    if (window != nullptr) ScreenToClient(hwnd(window), &p);
    return Point{p.x, p.y};
}

bool peekMessage(Message& message)
{
    // Every message of this thread, so that WM_QUIT, which belongs to no
    // window, is seen as well.
    MSG& m = sys().lastPeeked;
    if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) return false;
    message = Message{handle(m.hwnd), m.message, m.wParam, m.lParam};
    return true;
}

namespace {
// The whole message for a (window, id, word, long) one: the one peeked last
// when it is that, else one stamped now.
MSG fullMessage(const Message& message)
{
    const MSG& last = sys().lastPeeked;
    if (last.hwnd == hwnd(message.window) && last.message == message.id && last.wParam == message.wParam &&
        last.lParam == message.lParam) {
        return last;
    }
    MSG m{};
    m.hwnd = hwnd(message.window);
    m.message = message.id;
    m.wParam = message.wParam;
    m.lParam = message.lParam;
    m.time = static_cast<DWORD>(GetMessageTime());
    const DWORD pos = GetMessagePos();
    m.pt.x = static_cast<int16_t>(LOWORD(pos));
    m.pt.y = static_cast<int16_t>(HIWORD(pos));
    return m;
}
}  // namespace

void translateMessage(const Message& message)
{
    const MSG m = fullMessage(message);
    TranslateMessage(&m);
}

Result dispatchMessage(const Message& message)
{
    const MSG m = fullMessage(message);
    return DispatchMessageA(&m);
}

void waitMessage() { WaitMessage(); }

void postQuitMessage() { PostQuitMessage(0); }

Result defaultWindowProc(WindowHandle window, uint32_t message, WordParam wParam, LongParam lParam)
{
    return DefWindowProcA(hwnd(window), message, wParam, lParam);
}

int16_t keyState(int virtualKey) { return GetKeyState(virtualKey); }

int messageBox(WindowHandle owner, const char* text, const char* caption, uint32_t flags)
{
    // On standard error as well, as on Linux, for whoever started the
    // program from a console; a GUI program without one writes nowhere.
    std::fprintf(stderr, "%s: %s\n", caption != nullptr ? caption : "Error", text);
    std::fflush(stderr);
    return MessageBoxA(hwnd(owner), text, caption, flags);
}

int changeDisplaySettings(const DisplayMode* mode, uint32_t flags)
{
    if (mode == nullptr) return ChangeDisplaySettingsA(nullptr, flags);
    DEVMODEA dm{};
    dm.dmSize = sizeof dm;
    dm.dmBitsPerPel = mode->bitsPerPixel;
    dm.dmPelsWidth = mode->width;
    dm.dmPelsHeight = mode->height;
    dm.dmDisplayFrequency = mode->frequency;
    dm.dmFields = mode->fields;
    return ChangeDisplaySettingsA(&dm, flags);
}

int showCursor(bool show) { return ShowCursor(show ? TRUE : FALSE); }

DeviceHandle getDeviceContext(WindowHandle window)
{
    if (window == nullptr) return nullptr;
    return reinterpret_cast<DeviceHandle>(GetDC(hwnd(window)));
}

bool releaseDeviceContext(WindowHandle window, DeviceHandle device)
{
    return device != nullptr && ReleaseDC(hwnd(window), hdc(device)) != 0;
}

int choosePixelFormat(DeviceHandle device, const PixelFormat& format)
{
    if (device == nullptr) return 0;
    const PIXELFORMATDESCRIPTOR pfd = describe(format);
    return ChoosePixelFormat(hdc(device), &pfd);
}

bool setPixelFormat(DeviceHandle device, int formatIndex, const PixelFormat& format)
{
    if (device == nullptr) return false;
    const PIXELFORMATDESCRIPTOR pfd = describe(format);
    return SetPixelFormat(hdc(device), formatIndex, &pfd) != 0;
}

GlContextHandle createGlContext(DeviceHandle device)
{
    if (device == nullptr) return nullptr;
    return reinterpret_cast<GlContextHandle>(wglCreateContext(hdc(device)));
}

bool makeCurrent(DeviceHandle device, GlContextHandle context)
{
    return wglMakeCurrent(hdc(device), hglrc(context)) != 0;
}

bool deleteGlContext(GlContextHandle context) { return context != nullptr && wglDeleteContext(hglrc(context)) != 0; }

bool swapBuffers(DeviceHandle device) { return device != nullptr && SwapBuffers(hdc(device)) != 0; }

}  // namespace platform
