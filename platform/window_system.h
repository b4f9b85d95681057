#pragma once

#include <cstdint>

#include "base/window_handles.h"

// The window system the shell is written against: one window class with a
// window procedure, a message queue of (id, word, long) messages, key state,
// message boxes, display modes, and the GL pixel format and context. Scene
// code never sees it; the clock is apart (platform/clock.h).
//
// linux/window_system.cpp, over SDL2 (X11 or Wayland, GLX or EGL):
//   provides the window, its events translated into the messages below
//   (sizes, keys with their virtual-key codes, characters through SDL's text
//   input, mouse buttons, wheel and moves, close), message boxes (always on
//   standard error too), the desktop's size, the one GL surface and context
//   the program asks for, and the swap;
//   fakes the window class (a name and a procedure kept here), the device
//   context (a record pointing at the window), the pixel format (the window's
//   own, fixed when it is made: choosePixelFormat answers 1 when it fits),
//   the outer frame (adjustWindowRect gives back the client rectangle: the
//   frame is the window manager's), the display-mode change (checked against
//   the modes SDL offers, never switched), the default window procedure
//   (does nothing) and key state (shift, control and alt only).
// win32/window_system.cpp, over Win32 and WGL:
//   every call is the system call of its name, the handles are HWND, HDC and
//   HGLRC, and the message values are Windows' own; it fakes nothing.
// linux/message_box.cpp: the message box, said once on standard error where
//   no dialog can be shown.
// web/window_system.cpp, over the page's canvas (emscripten/html5.h):
//   provides the window as the canvas "#canvas" at its drawing size, the
//   page's events translated into the messages below (keys with their
//   virtual-key codes from the page's key codes, each key that types a
//   Latin-1 character followed by its character message, mouse buttons,
//   double clicks, wheel and moves in the drawing's pixels however the page
//   scales the canvas), a hidden tab as a minimised window and its return as
//   a restored one, the screen's size, the WebGL 2 context with the gl11
//   layer's state made for it, and the swap (the layer's pending drawing
//   flushed; the browser shows the frame when the animation callback ends);
//   the page's input counts only once the demo has started
//   (web/canvas_window.h);
//   fakes the window class, the device context and the pixel format as
//   linux/ does, the outer frame (none), the title (the page's), the
//   display-mode change (refused: the page fills the browser's window),
//   the cursor, key state (shift, control and alt as the latest event had
//   them), and the waits: waitMessage returns at once, since the page's
//   thread may not block, and nothing closes the window.
// web/message_box.cpp: the message box on the page (page.js shows it until
//   dismissed) and on standard error; it returns at once.
namespace platform {

using WordParam = uintptr_t;
using LongParam = intptr_t;
using Result = intptr_t;
using WindowProc = Result (*)(WindowHandle, uint32_t message, WordParam, LongParam);

// Message ids, with the values the shell's window procedure relies on.
namespace msg {
constexpr uint32_t size = 0x0005;
constexpr uint32_t close = 0x0010;
constexpr uint32_t quit = 0x0012;
constexpr uint32_t keyDown = 0x0100;
constexpr uint32_t keyUp = 0x0101;
constexpr uint32_t character = 0x0102;
constexpr uint32_t sysCommand = 0x0112;
constexpr uint32_t mouseMove = 0x0200;
constexpr uint32_t leftButtonDown = 0x0201;
constexpr uint32_t leftButtonUp = 0x0202;
constexpr uint32_t leftButtonDoubleClick = 0x0203;
constexpr uint32_t rightButtonDown = 0x0204;
constexpr uint32_t rightButtonUp = 0x0205;
constexpr uint32_t rightButtonDoubleClick = 0x0206;
constexpr uint32_t middleButtonDown = 0x0207;
constexpr uint32_t middleButtonUp = 0x0208;
constexpr uint32_t middleButtonDoubleClick = 0x0209;
constexpr uint32_t mouseWheel = 0x020A;
}  // namespace msg

// Word parameter of a size message.
namespace sizeKind {
constexpr WordParam restored = 0;
constexpr WordParam minimised = 1;
constexpr WordParam maximised = 2;
constexpr WordParam maxShow = 3;
constexpr WordParam maxHide = 4;
}  // namespace sizeKind

// Word parameter of a system command.
namespace sysCommand {
constexpr WordParam close = 0xF060;
constexpr WordParam screenSave = 0xF140;
constexpr WordParam monitorPower = 0xF170;
}  // namespace sysCommand

// Button and modifier flags in the word parameter of mouse messages.
namespace mouseFlag {
constexpr WordParam left = 0x0001;
constexpr WordParam right = 0x0002;
constexpr WordParam shift = 0x0004;
constexpr WordParam control = 0x0008;
constexpr WordParam middle = 0x0010;
}  // namespace mouseFlag

// Virtual-key codes: letters and digits are their upper-case ASCII codes.
// Keys with no code of their own arrive as 0x100 and above.
namespace key {
constexpr int back = 0x08;
constexpr int tab = 0x09;
constexpr int enter = 0x0D;
constexpr int shift = 0x10;
constexpr int control = 0x11;
constexpr int menu = 0x12;
constexpr int pause = 0x13;
constexpr int escape = 0x1B;
constexpr int space = 0x20;
constexpr int pageUp = 0x21;
constexpr int pageDown = 0x22;
constexpr int end = 0x23;
constexpr int home = 0x24;
constexpr int left = 0x25;
constexpr int up = 0x26;
constexpr int right = 0x27;
constexpr int down = 0x28;
constexpr int insert = 0x2D;
constexpr int del = 0x2E;
constexpr int f1 = 0x70;   // f1 .. f12 follow
constexpr int extended = 0x100;
}  // namespace key

// Window styles and class styles the shell chooses from.
namespace style {
constexpr uint32_t popup = 0x80000000u;
constexpr uint32_t caption = 0x00C00000u;
constexpr uint32_t sysMenu = 0x00080000u;
constexpr uint32_t minimiseBox = 0x00020000u;
constexpr uint32_t exTopmost = 0x00000008u;
}  // namespace style
namespace classStyle {
constexpr uint32_t vRedraw = 0x0001;
constexpr uint32_t hRedraw = 0x0002;
constexpr uint32_t doubleClicks = 0x0008;
constexpr uint32_t ownDc = 0x0020;
}  // namespace classStyle

struct Message {
    WindowHandle window = nullptr;
    uint32_t id = 0;
    WordParam wParam = 0;
    LongParam lParam = 0;
};

struct Point {
    int32_t x = 0;
    int32_t y = 0;
};

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct WindowClass {
    uint32_t style = 0;
    WindowProc proc = nullptr;
    const char* className = "";
    int iconResource = 0;   // 0: none; 101: the program's icon
};

// Packs and unpacks the 16-bit halves of message parameters.
constexpr LongParam packPoint(int x, int y)
{
    return static_cast<LongParam>((static_cast<uint32_t>(y & 0xFFFF) << 16) | static_cast<uint32_t>(x & 0xFFFF));
}
constexpr uint32_t lowWord(uintptr_t v) { return static_cast<uint32_t>(v & 0xFFFF); }
constexpr uint32_t highWord(uintptr_t v) { return static_cast<uint32_t>((v >> 16) & 0xFFFF); }

// Window class and window.
bool registerClass(const WindowClass& windowClass);
bool unregisterClass(const char* className);
// Creates a hidden window of the given outer size; the size message it sends
// reaches the procedure before this returns. Null when no display can be had.
WindowHandle createWindow(uint32_t exStyle, const char* className, const char* title, uint32_t windowStyle,
                          int x, int y, int width, int height);
bool destroyWindow(WindowHandle window);
// show: 0 normal, 1 maximised.
void showWindow(WindowHandle window, int maximised);
void setWindowText(WindowHandle window, const char* text);
// The rectangle of the outer window that gives the client rectangle.
Rect adjustWindowRect(Rect client, uint32_t windowStyle, uint32_t exStyle);
int screenWidth();
int screenHeight();
Point screenToClient(WindowHandle window, Point screen);

// The message queue: one message per call, the oldest first.
bool peekMessage(Message& message);
void translateMessage(const Message& message);
Result dispatchMessage(const Message& message);
void waitMessage();
void postQuitMessage();
Result defaultWindowProc(WindowHandle window, uint32_t message, WordParam wParam, LongParam lParam);
// High bit set (the result is negative) while the key is down.
int16_t keyState(int virtualKey);

// A message box: a real dialog where a display exists, standard error
// otherwise. owner may be null; caption null gives the default "Error".
namespace box {
constexpr uint32_t ok = 0x0;
constexpr uint32_t iconWarning = 0x30;
}  // namespace box
int messageBox(WindowHandle owner, const char* text, const char* caption, uint32_t flags);

// Display mode; only the fullscreen switch uses it.
struct DisplayMode {
    uint32_t size = 0;
    uint32_t fields = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frequency = 0;
};
namespace displayField {
constexpr uint32_t bitsPerPixel = 0x00040000;
constexpr uint32_t width = 0x00080000;
constexpr uint32_t height = 0x00100000;
constexpr uint32_t frequency = 0x00400000;
}  // namespace displayField
constexpr int displayChangeSuccessful = 0;
constexpr int displayChangeFailed = -1;
constexpr uint32_t displayFullscreen = 0x4;
// mode null restores the desktop's mode.
int changeDisplaySettings(const DisplayMode* mode, uint32_t flags);
int showCursor(bool show);

// GL pixel format, context and buffer swap.
struct PixelFormat {
    int colourBits = 32;
    int depthBits = 24;
    int stencilBits = 8;
    bool doubleBuffer = true;
};
DeviceHandle getDeviceContext(WindowHandle window);
bool releaseDeviceContext(WindowHandle window, DeviceHandle device);
int choosePixelFormat(DeviceHandle device, const PixelFormat& format);
bool setPixelFormat(DeviceHandle device, int formatIndex, const PixelFormat& format);
GlContextHandle createGlContext(DeviceHandle device);
bool makeCurrent(DeviceHandle device, GlContextHandle context);
bool deleteGlContext(GlContextHandle context);
bool swapBuffers(DeviceHandle device);

}  // namespace platform
