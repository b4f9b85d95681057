#pragma once

#include <string>

// Two headless contexts on Mesa through EGL, each with its own pbuffer of the
// same size (RGBA 8 bits, depth 24, stencil 8): Mesa's own GL in its
// compatibility profile, the reference, and OpenGL ES 3.0, which the gl11
// layer draws through. One is current at a time.
class EglPair {
public:
    EglPair() = default;
    ~EglPair();
    EglPair(const EglPair&) = delete;
    EglPair& operator=(const EglPair&) = delete;

    // False, with the reason in error(), where either context cannot be had.
    bool open(int width, int height);
    void useReference();
    void useEs();
    const std::string& error() const { return error_; }

private:
    bool fail(const std::string& why);
    void release();

    void* display_ = nullptr;
    void* config_ = nullptr;
    void* reference_ = nullptr;
    void* referenceSurface_ = nullptr;
    void* es_ = nullptr;
    void* esSurface_ = nullptr;
    std::string error_;
};
