#pragma once

#include <cstdint>

struct KeyboardState {
    int32_t keyCode = 0;
    uint8_t charCode = 0;
    int32_t shiftDown = 0;
    int32_t controlDown = 0;
    int32_t spaceToggle = 0;
};

struct MouseState {
    int32_t leftDown = 0;
    int32_t leftUp = 0;
    int32_t leftDoubleClick = 0;
    int32_t leftDrag = 0;
    int32_t rightDown = 0;
    int32_t rightUp = 0;
    int32_t rightDoubleClick = 0;
    int32_t rightDrag = 0;
    int32_t hover = 0;
    int32_t wheelTotal = 0;
    int32_t wheelStep = 0;
    int32_t y = 0;
    int32_t x = 0;
    int32_t stepY = 0;
    int32_t stepX = 0;
    int32_t leftDragTotalY = 0;
    int32_t leftDragTotalX = 0;
    int32_t leftDragStepY = 0;
    int32_t leftDragStepX = 0;
    int32_t rightDragTotalY = 0;
    int32_t rightDragTotalX = 0;
    int32_t rightDragStepY = 0;
    int32_t rightDragStepX = 0;
    int32_t glX = 0;
    int32_t glY = 0;
    int32_t glLeftDragTotalX = 0;
    int32_t glLeftDragTotalY = 0;
    int32_t glLeftDragStepX = 0;
    int32_t glLeftDragStepY = 0;
    int32_t glRightDragTotalX = 0;
    int32_t glRightDragTotalY = 0;
    int32_t glRightDragStepX = 0;
    int32_t glRightDragStepY = 0;
};

struct InputState {
    KeyboardState keys;
    MouseState mouse;
};

extern InputState input;

bool insideViewport(int32_t x, int32_t y);
void updateMouseDerived();
void resetKeyboard();
void resetMouse();
