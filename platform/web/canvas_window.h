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

// The canvas's WebGL context taken away (a GPU reset, a driver update, the
// browser reclaiming contexts) and given back. lost runs while the context is
// gone, with the layer's state still current: whatever the program made in
// it is let go then (ES calls do nothing on a lost context, and names freed
// now cannot later free the new objects that reuse them); the backend then
// frees the layer's state and the drawing surface. restored runs once the
// browser gives the context back, with a fresh layer state and surface
// current: the program makes its objects anew. The page's default (the
// context never coming back) is prevented.
struct ContextLossWatcher {
    void* user = nullptr;
    void (*lost)(void* user) = nullptr;
    void (*restored)(void* user) = nullptr;
};
void watchContextLoss(const ContextLossWatcher& watcher);

}  // namespace platform
