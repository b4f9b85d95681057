#pragma once

#include <cstdint>

// The program's one window as the program sees it: a configuration, the
// events it reads, start, frame, event and stop callbacks, a frame presented,
// a message box. The clock is apart (platform/clock.h). Scene code never sees
// this; the shell's phase machine (shell/phase_machine.h) is its one user.
//
// linux/app_sdl.cpp, over SDL2 (X11 or Wayland, GLX or EGL):
//   provides the window at the client size asked for, centred on the desktop,
//   with the program's icon and its X11 class hint ("invite", "OpenGL2"); its events (close asked
//   by the window or by an interrupt or terminate signal, iconified or hidden
//   as minimised, shown or restored as restored with the client size, size
//   changes and maximising as resized, keys in the program's key codes with
//   their auto-repeat, typed characters a byte each, mouse buttons, double
//   clicks, moves and wheel notches in client pixels); the screen saver kept
//   away (SDL's hint and call); the one GL context (compatibility profile,
//   double-buffered, 24 depth and 8 stencil bits) and the swap; a display
//   mode switch checked against the modes SDL offers, never made; the
//   message box as a dialog where a display exists and always on standard
//   error (linux/message_box.cpp).
//   fakes nothing: there is no window class, device context or pixel format
//   on this side, and no outer frame (the window manager's).
// win32/app_win32.cpp, over Win32 and WGL:
//   provides the window class "OpenGL2" (icon resource 101, arrow cursor,
//   black background), the window with the caption, system menu and minimise
//   box sized by AdjustWindowRectEx and centred, the pixel format (double
//   buffer, 32 colour, 24 depth, 8 stencil bits) and the WGL context, the
//   window procedure, which turns Windows' messages into the events above
//   and refuses the screen saver and the monitor's power-down
//   (SC_SCREENSAVE, SC_MONITORPOWER), the display mode switch
//   (ChangeDisplaySettingsA), the message box (MessageBoxA, and standard
//   error), and the window's device context for the outline font
//   (win32/window_device.h).
//   fakes nothing.
// web/app_web.cpp, over the page's canvas (emscripten/html5.h):
//   provides the window as the canvas "#canvas" at its drawing size, the
//   WebGL 2 context with the gl11 layer's state made for it and the drawing
//   surface the frames are drawn into (web/drawing_surface.h), the page's
//   events as the events above (keys in the program's key codes, each key
//   that types a Latin-1 character followed by its character, mouse buttons,
//   double clicks, wheel and moves in the drawing's pixels however the page
//   scales the canvas), a hidden tab as minimised and its return as
//   restored, and the loop driven by the browser's animation frames; the
//   page's input counts only once the demo has started (web/canvas_input.h);
//   the message box on the page and on standard error, returning at once
//   (web/message_box.cpp).
//   fakes the title (the page's own), the display mode switch (refused: the
//   page fills the browser's window) and the waits: the page's thread may
//   not block, so a wait returns at once and the next animation frame comes
//   back; nothing closes the canvas.
namespace platform {

// The program's key codes: letters and digits are their upper-case ASCII
// codes; keys with no code of their own arrive as extended and above.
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

enum class EventType : uint8_t {
    closeAsked,   // the window's close box, the system menu, a signal
    minimised,    // out of sight: nothing need be drawn
    restored,     // back in sight, at width x height
    resized,      // a new client size (maximising included), width x height
    keyDown,      // key, repeat
    keyUp,        // key
    character,    // character
    mouseMove,    // x, y, the buttons held
    mouseButton,  // button, down or up, doubleClick, x, y, the buttons held
    mouseWheel,   // wheelStep, x, y, the buttons held
};

enum class MouseButton : uint8_t { none, left, right, middle };

// One event. Every event carries the modifier keys held with it; mouse
// positions are client pixels, y downwards, whatever the system reports.
struct Event {
    EventType type = EventType::closeAsked;
    int32_t key = 0;            // key events: the program's key code
    bool repeat = false;        // keyDown: the key is held and repeats
    uint32_t character = 0;     // character: the typed character, Latin-1 in its low byte
    int32_t width = 0;          // restored, resized: the client size
    int32_t height = 0;
    int32_t x = 0;              // mouse events
    int32_t y = 0;
    MouseButton button = MouseButton::none;
    bool down = false;          // mouseButton: pressed, else released
    bool doubleClick = false;   // mouseButton: the second press of a double click
    bool leftHeld = false;      // mouse events: buttons held after the event
    bool rightHeld = false;
    int32_t wheelStep = 0;      // mouseWheel: 120 a notch, away from the viewer positive
    bool shift = false;
    bool control = false;
};

struct AppConfig {
    int32_t width = 512;        // the client size
    int32_t height = 256;
    const char* title = "";
    bool startMaximised = false;
    bool fullscreen = false;    // the display mode is switched already (switchDisplayMode)
};

// What the frame callback asks of the loop next.
enum class NextPass : uint8_t {
    frame,          // come back at once (after the waiting events)
    waitForEvent,   // nothing to draw until an event arrives
    soon,           // nothing to draw, but look again within a millisecond
    end,            // the program is over: stop, then the window goes
};

struct AppCallbacks {
    void* user = nullptr;
    // The window and its context are up and current. False ends at once
    // (stop is still called).
    bool (*start)(void* user) = nullptr;
    // Each event, as it arrives; on Windows also from inside system calls
    // that send messages (making and showing the window).
    void (*event)(const Event& event, void* user) = nullptr;
    // One pass of the loop once no event waits.
    NextPass (*frame)(void* user) = nullptr;
    // The context is still current; the window goes after it returns.
    void (*stop)(void* user) = nullptr;
};

// The whole run: the window and context opened, start, then events (all
// waiting ones first, one at a time) and frames until a frame says end,
// stop, the window closed. False, with the reason in appFailure() and
// nothing left open, when there is no window or GL context; start and stop
// are then not called. On the web runApp returns after start and the
// page's animation frames carry the loop on (web/app_web.cpp); stop runs in
// the last one.
bool runApp(const AppConfig& config, const AppCallbacks& callbacks);
const char* appFailure();

// The steps runApp is made of, for the tests of the backends.
bool openWindow(const AppConfig& config, const AppCallbacks& callbacks);
void closeWindow();
// The oldest waiting event handed to the event callback; false when none.
bool handleEvent();
// Blocks until an event waits, or at most timeoutMs when it is not 0.
void waitForEvent(uint32_t timeoutMs);

// The frame drawn goes on screen.
void presentFrame();
void setWindowTitle(const char* title);

// A fullscreen mode of width x height at 32 bits, at frequency Hz (0: any);
// true when it is switched to. restoreDisplayMode goes back to the desktop's.
bool switchDisplayMode(int32_t width, int32_t height, int32_t frequency);
void restoreDisplayMode();

// A message box over the window (or with none): a real dialog where a
// display exists, standard error always. caption null gives "Error".
int messageBox(const char* text, const char* caption, bool warning);

}  // namespace platform
