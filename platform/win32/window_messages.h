#pragma once

#include <windows.h>

#include "platform/app.h"

namespace platform {

// What the window procedure makes of one of Windows' messages: the
// program's event, if it brings one, and whether the procedure answers it
// itself (0) or hands it to DefWindowProcA.
struct MessageMeaning {
    bool hasEvent = false;
    Event event;
    bool answered = false;
};

// WM_SIZE (restored: restored; maximised: resized; minimised: minimised;
// the others pass), WM_CLOSE (close asked), WM_KEYDOWN and WM_KEYUP below
// 256 (the key, its repeat and the shift and control keys' state), WM_CHAR,
// the mouse's moves, buttons (left, right, middle; double clicks) and wheel
// (its screen point made the client's), and WM_SYSCOMMAND: the screen saver
// and the monitor's power-down, compared whole, are refused. window is the
// client the wheel's point is measured in.
MessageMeaning meaningOf(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The window's procedure, as registered with the class: the meaning's
// event to the program, then 0 or DefWindowProcA's answer.
LRESULT CALLBACK programWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace platform
