/*
 * Sorts the window's messages into shared state: input for the mouse and keys, mainWindow for the
 * size, quitRequested for the end. Events are only noted here, not acted on. A case that returns 0
 * has answered its message; one that breaks goes on to passOnMessage, so mouse and character
 * messages are both noted and passed on. Mouse events change the mouse state only inside the
 * viewport, but they bring the modifier keys up to date wherever they fall.
 */
#include "shell/window_proc.h"

#include "shell/gl_window.h"
#include "shell/input_state.h"

using namespace platform;

namespace {

// Coordinates arrive packed as 16-bit halves and can be negative, so each half is sign-extended:
// 0xFFFF gives -1, not 65535.
int32_t signedLow(LongParam v) { return static_cast<int16_t>(lowWord(static_cast<uintptr_t>(v))); }
int32_t signedHigh(LongParam v) { return static_cast<int16_t>(highWord(static_cast<uintptr_t>(v))); }

// Keeps the masked bit itself, while a key press stores 1 or 0, so a held key must be tested as
// non-zero, not as equal to 1.
void modifiersFromMouse(WordParam flags)
{
    input.keys.controlDown = static_cast<int32_t>(flags & mouseFlag::control);
    input.keys.shiftDown = static_cast<int32_t>(flags & mouseFlag::shift);
}

void mouseMove(WordParam flags, int32_t x, int32_t y)
{
    MouseState& m = input.mouse;
    if (insideViewport(x, y)) {
        if (flags & mouseFlag::left) m.leftDrag = 1;
        if (flags & mouseFlag::right) m.rightDrag = 1;
        if ((flags & (mouseFlag::left | mouseFlag::right)) == 0) m.hover = 1;
        // The steps are taken from the old position, so they must come before y and x are
        // overwritten. Moves outside the viewport leave that position alone: from x 100 to the
        // next inside x of 130 is a step of 30.
        m.stepY = y - m.y;
        m.stepX = x - m.x;
        m.y = y;
        m.x = x;
        // A drag flag stays set until the frame's clear, so later moves in
        // the same frame count for the drag even with the button released.
        if (m.leftDrag) {
            m.leftDragStepY = m.stepY;
            m.leftDragStepX = m.stepX;
            m.leftDragTotalY += m.stepY;
            m.leftDragTotalX += m.stepX;
        }
        if (m.rightDrag) {
            m.rightDragStepY = m.stepY;
            m.rightDragStepX = m.stepX;
            m.rightDragTotalY += m.stepY;
            m.rightDragTotalX += m.stepX;
        }
        updateMouseDerived();
    }
    modifiersFromMouse(flags);
}

void mouseButton(uint32_t message, WordParam flags, int32_t x, int32_t y)
{
    MouseState& m = input.mouse;
    if (insideViewport(x, y)) {
        switch (message) {
        case msg::leftButtonDown: m.leftDown = 1; break;
        case msg::leftButtonUp: m.leftUp = 1; break;
        case msg::leftButtonDoubleClick: m.leftDoubleClick = 1; break;
        case msg::rightButtonDown: m.rightDown = 1; break;
        case msg::rightButtonUp: m.rightUp = 1; break;
        case msg::rightButtonDoubleClick: m.rightDoubleClick = 1; break;
        default: break;
        }
        // The position changes without a step, so the next mouse move is measured from the click.
        m.y = y;
        m.x = x;
        updateMouseDerived();
    }
    modifiersFromMouse(flags);
}

void mouseWheel(WindowHandle window, WordParam wParam, LongParam lParam)
{
    MouseState& m = input.mouse;
    // The wheel message carries screen coordinates, unlike the other mouse messages, so they are
    // converted before the viewport test.
    Point p = screenToClient(window, Point{signedLow(lParam), signedHigh(lParam)});
    if (insideViewport(p.x, p.y)) {
        // The high half is a signed turn: 0xFF88 gives -120. The step holds the latest message
        // alone, the total their sum.
        m.wheelStep = static_cast<int16_t>(highWord(wParam));
        m.wheelTotal += m.wheelStep;
        m.y = p.y;
        m.x = p.x;
        updateMouseDerived();
    }
    modifiersFromMouse(lowWord(wParam));
}

}  // namespace

WindowProc passOnMessage = defaultWindowProc;

Result windowProc(WindowHandle window, uint32_t message, WordParam wParam, LongParam lParam)
{
    switch (message) {
    case msg::size:
        if (wParam == sizeKind::restored || wParam == sizeKind::maximised) {
            mainWindow.width = static_cast<int32_t>(lowWord(static_cast<uintptr_t>(lParam)));
            mainWindow.height = static_cast<int32_t>(highWord(static_cast<uintptr_t>(lParam)));
            mainWindow.active = 1;
            return 0;
        }
        if (wParam == sizeKind::minimised) {
            // The width and height keep their last values while the window is minimised.
            mainWindow.active = 0;
            return 0;
        }
        break;
    case msg::close:
        quitRequested = 1;
        return 0;
    case msg::keyDown:
        if (wParam == static_cast<WordParam>(key::escape)) {
            quitRequested = 1;
            return 0;
        }
        if (wParam >= 256) break;
        input.keys.keyCode = static_cast<int32_t>(wParam);
        // Every key-down message flips the toggle, including the repeats of a key held down.
        if (wParam == static_cast<WordParam>(key::space)) input.keys.spaceToggle ^= 1;
        // A negative key state has its top bit set, which means the key is down.
        input.keys.shiftDown = keyState(key::shift) < 0 ? 1 : 0;
        input.keys.controlDown = keyState(key::control) < 0 ? 1 : 0;
        return 0;
    case msg::keyUp:
        if (wParam < 256) return 0;
        break;
    case msg::character:
        input.keys.charCode = static_cast<uint8_t>(wParam & 0xFF);
        break;
    case msg::sysCommand:
        // The screen saver and the monitor's power-down stay away while the
        // demo runs. The values are compared whole.
        if (wParam == sysCommand::screenSave || wParam == sysCommand::monitorPower) return 0;
        break;
    case msg::mouseMove:
        mouseMove(wParam, signedLow(lParam), signedHigh(lParam));
        break;
    case msg::leftButtonDown:
    case msg::leftButtonUp:
    case msg::leftButtonDoubleClick:
    case msg::rightButtonDown:
    case msg::rightButtonUp:
    case msg::rightButtonDoubleClick:
        mouseButton(message, wParam, signedLow(lParam), signedHigh(lParam));
        break;
    case msg::mouseWheel:
        mouseWheel(window, wParam, lParam);
        break;
    default:
        break;
    }
    return passOnMessage(window, message, wParam, lParam);
}
