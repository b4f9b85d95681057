#pragma once

namespace platform {

// Linux only: the capture and the GL tests run here; the Windows build has
// no off-screen context.

// A GL compatibility-profile context with no window on screen (SDL's
// offscreen driver over EGL, or a hidden window where a display exists),
// with 24 depth and 8 stencil bits and a back buffer of the given size.
// Used by the capture tool and by the GL tests.
class OffscreenGl {
public:
    OffscreenGl() = default;
    ~OffscreenGl();
    OffscreenGl(const OffscreenGl&) = delete;
    OffscreenGl& operator=(const OffscreenGl&) = delete;

    // Returns false, with the reason in error(), when no context can be made.
    bool open(int width, int height);
    void close();
    void swap();
    bool isOpen() const { return context_ != nullptr; }
    const char* error() const { return error_; }

private:
    void* window_ = nullptr;
    void* context_ = nullptr;
    const char* error_ = "";
    char errorText_[256] = {};
};

}  // namespace platform
