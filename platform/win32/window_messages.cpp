/*
 * Translates one window message into the program's Event, plus whether the message ends there or
 * goes on to DefWindowProcA. meaningOf picks the case, and the mouse cases build on mouseEvent and
 * button. No state is kept between calls, though the key cases also read the thread's key state
 * through GetKeyState. An unlisted message gives neither event nor answer, so Windows' default
 * handling applies.
 */
#include "platform/win32/window_messages.h"

#include <windowsx.h>

namespace platform {

namespace {

// flags are the MK_ bits as they stand after the event: 0x0005, MK_LBUTTON with MK_SHIFT, sets
// leftHeld and shift and leaves the other two false.
Event mouseEvent(EventType type, WPARAM flags, int x, int y)
{
    Event e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.leftHeld = (flags & MK_LBUTTON) != 0;
    e.rightHeld = (flags & MK_RBUTTON) != 0;
    e.shift = (flags & MK_SHIFT) != 0;
    e.control = (flags & MK_CONTROL) != 0;
    return e;
}

MessageMeaning withEvent(const Event& e, bool answered)
{
    MessageMeaning m;
    m.hasEvent = true;
    m.event = e;
    m.answered = answered;
    return m;
}

// A double click arrives as down, up, double click, up: the third message replaces the second
// press, so it is passed with down true as well as twice.
MessageMeaning button(MouseButton which, bool down, bool twice, WPARAM wParam, LPARAM lParam)
{
    Event e = mouseEvent(EventType::mouseButton, wParam, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    e.button = which;
    e.down = down;
    e.doubleClick = twice;
    return withEvent(e, false);
}

}  // namespace

MessageMeaning meaningOf(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MessageMeaning none;
    switch (message) {
    case WM_SIZE: {
        Event e;
        // lParam packs the client area: 0x02580320 gives width 0x0320 = 800 and height 0x0258 =
        // 600.
        e.width = LOWORD(lParam);
        e.height = HIWORD(lParam);
        if (wParam == SIZE_RESTORED) e.type = EventType::restored;
        else if (wParam == SIZE_MAXIMIZED) e.type = EventType::resized;
        else if (wParam == SIZE_MINIMIZED) e = Event{EventType::minimised};
        else return none;
        return withEvent(e, true);
    }
    case WM_CLOSE:
        // The window itself is left for the end of the run.
        return withEvent(Event{EventType::closeAsked}, true);
    // Answering keeps plain keys from DefWindowProcA; Alt combinations arrive as WM_SYSKEYDOWN
    // instead, so Alt+F4 still works.
    case WM_KEYDOWN:
    case WM_KEYUP: {
        if (wParam >= 256) return none;
        Event e;
        e.type = message == WM_KEYDOWN ? EventType::keyDown : EventType::keyUp;
        e.key = static_cast<int32_t>(wParam);
        // Bit 30 is the key's state before the message: set for an auto-repeated press, and always
        // set on WM_KEYUP.
        e.repeat = (lParam & 0x40000000) != 0;
        e.shift = GetKeyState(VK_SHIFT) < 0;
        e.control = GetKeyState(VK_CONTROL) < 0;
        return withEvent(e, true);
    }
    case WM_CHAR: {
        Event e;
        e.type = EventType::character;
        e.character = static_cast<uint32_t>(wParam);
        return withEvent(e, false);
    }
    case WM_SYSCOMMAND:
        // The screen saver and the monitor's power-down stay away while the
        // demo runs. The values are compared whole.
        if (wParam == SC_SCREENSAVE || wParam == SC_MONITORPOWER) {
            MessageMeaning refused;
            refused.answered = true;
            return refused;
        }
        return none;
    case WM_MOUSEMOVE:
        return withEvent(mouseEvent(EventType::mouseMove, wParam, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), false);
    case WM_LBUTTONDOWN: return button(MouseButton::left, true, false, wParam, lParam);
    case WM_LBUTTONUP: return button(MouseButton::left, false, false, wParam, lParam);
    case WM_LBUTTONDBLCLK: return button(MouseButton::left, true, true, wParam, lParam);
    case WM_RBUTTONDOWN: return button(MouseButton::right, true, false, wParam, lParam);
    case WM_RBUTTONUP: return button(MouseButton::right, false, false, wParam, lParam);
    case WM_RBUTTONDBLCLK: return button(MouseButton::right, true, true, wParam, lParam);
    case WM_MBUTTONDOWN: return button(MouseButton::middle, true, false, wParam, lParam);
    case WM_MBUTTONUP: return button(MouseButton::middle, false, false, wParam, lParam);
    case WM_MBUTTONDBLCLK: return button(MouseButton::middle, true, true, wParam, lParam);
    case WM_MOUSEWHEEL: {
        // The wheel's point is the screen's.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (window != nullptr) ScreenToClient(window, &p);
        Event e = mouseEvent(EventType::mouseWheel, LOWORD(wParam), p.x, p.y);
        // The high word is signed: 0xFF88 becomes -120, one notch towards the user.
        e.wheelStep = static_cast<int16_t>(HIWORD(wParam));
        return withEvent(e, false);
    }
    default:
        return none;
    }
}

}  // namespace platform
