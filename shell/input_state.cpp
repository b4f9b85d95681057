/*
 * Turns mouse positions and drags, whose y grows downwards, into viewport coordinates with y
 * upwards, and clears the input that lasts one frame. The derived values are computed from the raw
 * ones in input.mouse, so those must be set first. The loop calls both resets after a frame is
 * swapped.
 */
#include "shell/input_state.h"

#include "base/gl_defaults.h"
#include "shell/gl_window.h"

bool insideViewport(int32_t x, int32_t y)
{
    // Rows count from the bottom, as GL's do.
    int32_t r = mainWindow.height - viewport.y - y - 1;
    int32_t c = x - viewport.x;
    return r >= 0 && r < viewport.height && c >= 0 && c < viewport.width;
}

void updateMouseDerived()
{
    MouseState& m = input.mouse;
    m.glX = m.x - viewport.x;
    // With a window 480 high and the viewport at 0, y = 479 gives 0 and y = 0 gives 479.
    m.glY = mainWindow.height - m.y - viewport.y - 1;
    m.glLeftDragTotalX = m.leftDragTotalX;
    // Drags are differences, so only the sign changes and no offset applies.
    m.glLeftDragTotalY = -m.leftDragTotalY;
    m.glLeftDragStepX = m.leftDragStepX;
    m.glLeftDragStepY = -m.leftDragStepY;
    m.glRightDragTotalX = m.rightDragTotalX;
    m.glRightDragTotalY = -m.rightDragTotalY;
    m.glRightDragStepX = m.rightDragStepX;
    m.glRightDragStepY = -m.rightDragStepY;
}

void resetKeyboard()
{
    KeyboardState& k = input.keys;
    k.keyCode = 0;
    k.charCode = 0;
    k.shiftDown = 0;
    k.controlDown = 0;
}

void resetMouse()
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
    m.glX = m.glY = 0;
    m.glLeftDragStepX = m.glLeftDragStepY = 0;
    m.glRightDragStepX = m.glRightDragStepY = 0;
}
