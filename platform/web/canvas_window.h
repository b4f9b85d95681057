#pragma once

// What the browser's backend (app_web.cpp here) offers beyond
// platform/app.h, for the web shell only.
namespace platform {

// The page's input (keys, characters, mouse) becomes events only from the
// moment the demo starts: what the viewer does on the start card is the
// page's, not the demo's.
void beginCanvasInput();

// The next animation frame runs no pass: a frame drawn outside the
// animation frames (the first, on the viewer's click) is shown at the
// browser's next paint, which would otherwise wait for one more frame.
void skipNextAnimationFrame();

}  // namespace platform
