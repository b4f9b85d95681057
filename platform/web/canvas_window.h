#pragma once

// What the browser's window system (window_system.cpp here) offers beyond
// platform/window_system.h, for the web shell only.
namespace platform {

// The page's input (keys, characters, mouse) becomes messages only from the
// moment the demo starts: what the viewer does on the start card is the
// page's, not the demo's.
void beginCanvasInput();

}  // namespace platform
