#pragma once

#include <cstdint>

#include "base/window_handles.h"

// The program-wide records that several rooms read, declared together: the
// frame clock, the viewport, the main window with its frame count and quit
// flag, and the input state. The shell writes them; the scene, the post
// effects, the music track, the model reader's host and the capture read
// them. Plain records, defined once (program_records.cpp).

struct FrameClock {
    int32_t timeMs = 0;      // demo time; the soundtrack position overrides it
    uint32_t startTick = 0;  // the timer reading taken as demo time 0
};

// The rectangle last given to glViewport, origin at the lower-left corner.
struct Viewport {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The one window of the program and its GL context.
struct GlWindow {
    int32_t width = 512;
    int32_t height = 256;
    int32_t fullscreen = 0;        // nothing in the program sets it
    int32_t refreshRate = 100;
    int32_t windowedWidth = 512;   // what a refused fullscreen switch falls back to
    int32_t windowedHeight = 256;
    int32_t startMaximised = 0;
    const char* className = "OpenGL2";
    void* instance = nullptr;
    platform::WindowHandle window = nullptr;
    platform::DeviceHandle deviceContext = nullptr;
    platform::GlContextHandle glContext = nullptr;
    int32_t active = 1;            // frames are drawn only while set
};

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

extern FrameClock frameClock;
extern Viewport viewport;
extern GlWindow mainWindow;
extern int32_t frameCount;
extern int32_t quitRequested;
extern InputState input;
