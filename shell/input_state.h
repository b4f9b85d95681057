#pragma once

#include <cstdint>

#include "base/program_records.h"
#include "platform/app.h"

// The viewer's keys and mouse as the frames may read them, gathered from
// the program's events between two frames. Flags and steps are cleared
// after each frame (resetKeyboard, resetMouse); totals, the last position
// and the space bar's toggle last the whole run. Nothing in the demo reads
// them: it is watched, not steered.
namespace shell {

struct KeyboardState {
    int32_t keyCode = 0;      // the last key pressed below key::extended, Escape excepted
    uint8_t charCode = 0;     // the low byte of the last character typed
    int32_t shiftDown = 0;    // 1 from a key, 4 from the mouse; 0 when up
    int32_t controlDown = 0;  // 1 from a key, 8 from the mouse; 0 when up
    int32_t spaceToggle = 0;  // flipped by every press of the space bar, repeats included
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
    // The same in GL's orientation: y upwards, from the viewport's corner.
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

// What a pointer position is measured against: the viewport last set and
// the client height of the window (GL's rows count from the bottom).
struct PointerFrame {
    base::Viewport viewport;
    int32_t windowHeight = 0;
};

bool insideViewport(const PointerFrame& frame, int32_t x, int32_t y);
void updateMouseDerived(InputState& input, const PointerFrame& frame);
// One event into the records; Escape and the window's events change nothing
// here (the phase machine takes them).
void takeInput(InputState& input, const platform::Event& event, const PointerFrame& frame);
void resetKeyboard(InputState& input);
void resetMouse(InputState& input);

}  // namespace shell
