#pragma once

#include <cstdint>

#include "platform/window_system.h"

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

extern GlWindow mainWindow;
extern int32_t frameCount;
extern int32_t quitRequested;

// Window, device context, pixel format and context, and the window shown.
// Each failed step gives back what the steps before it made, leaves the
// window handle null, and says what failed (openWindowFailure).
void openWindow(GlWindow& window);
const char* openWindowFailure();
// Releases the context, the device context, the window, the display mode and
// the window class, clearing each handle.
void closeWindow(GlWindow& window);
