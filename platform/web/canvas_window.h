#pragma once

// What the browser's backend (app_web.cpp here) offers beyond
// platform/app.h, for the web shell only.
namespace platform {

// The page's input (keys, characters, mouse) becomes events only from the
// moment the demo starts: what the viewer does on the start card is the
// page's, not the demo's.
void beginCanvasInput();

}  // namespace platform
