#pragma once

#include <emscripten/html5_webgl.h>

#include "platform/window_system.h"

namespace gl11 {
class Context;
}

namespace platform {

// What a window handle stands for on the page: the canvas.
struct WindowRecord {
    WindowProc proc = nullptr;
    int width = 0;    // the canvas's drawing size, as last reported
    int height = 0;
    bool minimised = false;
};

struct DeviceRecord {
    WindowRecord* window = nullptr;
};

struct GlContextRecord {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE webgl = 0;
    gl11::Context* layer = nullptr;
};

}  // namespace platform
