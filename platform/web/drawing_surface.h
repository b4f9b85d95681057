#pragma once

// The frames are drawn into a framebuffer of the program's own, with depth,
// stencil and eight bits of alpha, and shown on the canvas at every swap.
// A screen copy then reads RGBA into RGBA: a software rasteriser makes an
// RGB copy (the canvas has no alpha, so that the page never shows through)
// an order of magnitude slower, and a frame makes a dozen of them.
namespace platform {

struct DrawingSurface {
    unsigned framebuffer = 0;
    unsigned colour = 0;
    unsigned depthStencil = 0;
    int width = 0;
    int height = 0;
};

// Makes the surface for the current context and binds it for drawing and
// reading. False, with nothing made, when the context cannot have it.
bool openDrawingSurface(DrawingSurface& surface, int width, int height);
// Puts the surface's picture on the canvas; the surface stays bound.
void showDrawingSurface(const DrawingSurface& surface);
// Frees it, in its own context (current).
void closeDrawingSurface(DrawingSurface& surface);

}  // namespace platform
