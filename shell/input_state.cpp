/*
 * Turns platform events into the keyboard and mouse records that a frame may read. takeInput
 * handles keys itself and passes mouse events to helpers, which record position, flags and steps
 * only inside the viewport and then refresh the GL-oriented copies from the raw fields. Modifiers
 * are taken from mouse events even outside it. The two resets clear the per-frame fields, so they
 * belong after the frame.
 */
#include "shell/input_state.h"

namespace shell {

using platform::Event;
using platform::EventType;
using platform::MouseButton;

namespace {

void modifiersFromMouse(InputState& input, const Event& e)
{
    input.keys.controlDown = e.control ? 8 : 0;
    input.keys.shiftDown = e.shift ? 4 : 0;
}

void mouseMove(InputState& input, const Event& e, const PointerFrame& frame)
{
    MouseState& m = input.mouse;
    // Moves outside leave the last position alone, so the next step inside spans the gap: leaving
    // at x 500 and coming back at 20 gives stepX -480.
    if (insideViewport(frame, e.x, e.y)) {
        if (e.leftHeld) m.leftDrag = 1;
        if (e.rightHeld) m.rightDrag = 1;
        if (!e.leftHeld && !e.rightHeld) m.hover = 1;
        // The steps must be taken before the position is overwritten. A second move in the same
        // frame replaces the step, while the drag totals add up both.
        m.stepY = e.y - m.y;
        m.stepX = e.x - m.x;
        m.y = e.y;
        m.x = e.x;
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
        updateMouseDerived(input, frame);
    }
    modifiersFromMouse(input, e);
}

void mouseButton(InputState& input, const Event& e, const PointerFrame& frame)
{
    // The middle button is not recorded at all.
    if (e.button != MouseButton::left && e.button != MouseButton::right) return;
    MouseState& m = input.mouse;
    if (insideViewport(frame, e.x, e.y)) {
        const bool left = e.button == MouseButton::left;
        // One flag per event: a release ignores the double-click mark, and a double click sets its
        // own flag instead of the down flag.
        int32_t& field = !e.down        ? (left ? m.leftUp : m.rightUp)
                         : e.doubleClick ? (left ? m.leftDoubleClick : m.rightDoubleClick)
                                         : (left ? m.leftDown : m.rightDown);
        field = 1;
        m.y = e.y;
        m.x = e.x;
        updateMouseDerived(input, frame);
    }
    modifiersFromMouse(input, e);
}

void mouseWheel(InputState& input, const Event& e, const PointerFrame& frame)
{
    MouseState& m = input.mouse;
    if (insideViewport(frame, e.x, e.y)) {
        m.wheelStep = static_cast<int16_t>(e.wheelStep);
        m.wheelTotal += m.wheelStep;
        m.y = e.y;
        m.x = e.x;
        updateMouseDerived(input, frame);
    }
    modifiersFromMouse(input, e);
}

}  // namespace

bool insideViewport(const PointerFrame& frame, int32_t x, int32_t y)
{
    // Rows count from the bottom, as GL's do.
    const base::Viewport& v = frame.viewport;
    // With a window and viewport 256 high and v.y 0, pointer row 0 gives r 255 and row 255 gives r
    // 0, both inside; row 256 gives -1 and is outside.
    int32_t r = frame.windowHeight - v.y - y - 1;
    int32_t c = x - v.x;
    return r >= 0 && r < v.height && c >= 0 && c < v.width;
}

void updateMouseDerived(InputState& input, const PointerFrame& frame)
{
    MouseState& m = input.mouse;
    m.glX = m.x - frame.viewport.x;
    m.glY = frame.windowHeight - m.y - frame.viewport.y - 1;
    // Positions are flipped about the window height, but drag distances only change sign: 5 pixels
    // down become -5.
    m.glLeftDragTotalX = m.leftDragTotalX;
    m.glLeftDragTotalY = -m.leftDragTotalY;
    m.glLeftDragStepX = m.leftDragStepX;
    m.glLeftDragStepY = -m.leftDragStepY;
    m.glRightDragTotalX = m.rightDragTotalX;
    m.glRightDragTotalY = -m.rightDragTotalY;
    m.glRightDragStepX = m.rightDragStepX;
    m.glRightDragStepY = -m.rightDragStepY;
}

void takeInput(InputState& input, const Event& e, const PointerFrame& frame)
{
    KeyboardState& k = input.keys;
    switch (e.type) {
    case EventType::keyDown:
        // These keys leave the whole record as it was, modifiers included.
        if (e.key == platform::key::escape || e.key >= platform::key::extended || e.key < 0) return;
        k.keyCode = e.key;
        if (e.key == platform::key::space) k.spaceToggle ^= 1;
        k.shiftDown = e.shift ? 1 : 0;
        k.controlDown = e.control ? 1 : 0;
        return;
    case EventType::character: k.charCode = static_cast<uint8_t>(e.character & 0xFF); return;
    case EventType::mouseMove: mouseMove(input, e, frame); return;
    case EventType::mouseButton: mouseButton(input, e, frame); return;
    case EventType::mouseWheel: mouseWheel(input, e, frame); return;
    default: return;
    }
}

void resetKeyboard(InputState& input)
{
    // Key releases are not handled, so a modifier set by a key drops back to 0 here or with a
    // later key or mouse event.
    KeyboardState& k = input.keys;
    k.keyCode = 0;
    k.charCode = 0;
    k.shiftDown = 0;
    k.controlDown = 0;
}

void resetMouse(InputState& input)
{
    // The totals, the last position and the wheel's sum outlive the frame.
    MouseState& m = input.mouse;
    m.leftDown = m.leftUp = m.leftDoubleClick = m.leftDrag = 0;
    m.rightDown = m.rightUp = m.rightDoubleClick = m.rightDrag = 0;
    m.hover = 0;
    m.wheelStep = 0;
    m.stepY = m.stepX = 0;
    m.leftDragStepY = m.leftDragStepX = 0;
    m.rightDragStepY = m.rightDragStepX = 0;
    // The raw x and y stay because the next step is measured from them; these two are filled again
    // by the next mouse event inside the viewport.
    m.glX = m.glY = 0;
    m.glLeftDragStepX = m.glLeftDragStepY = 0;
    m.glRightDragStepX = m.glRightDragStepY = 0;
}

}  // namespace shell
