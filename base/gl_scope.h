#pragma once

#include "base/gl.h"

namespace base {

// Scope guards for GL state: each change is given back, in reverse order, on
// every way out of the scope that made it.
class MatrixGuard {
public:
    MatrixGuard() { glPushMatrix(); }
    ~MatrixGuard() { glPopMatrix(); }
    MatrixGuard(const MatrixGuard&) = delete;
    MatrixGuard& operator=(const MatrixGuard&) = delete;
};

class EnableGuard {
public:
    explicit EnableGuard(GLenum capability) : capability_(capability) { glEnable(capability_); }
    ~EnableGuard() { glDisable(capability_); }
    EnableGuard(const EnableGuard&) = delete;
    EnableGuard& operator=(const EnableGuard&) = delete;

private:
    GLenum capability_;
};

class DisableGuard {
public:
    explicit DisableGuard(GLenum capability) : capability_(capability) { glDisable(capability_); }
    ~DisableGuard() { glEnable(capability_); }
    DisableGuard(const DisableGuard&) = delete;
    DisableGuard& operator=(const DisableGuard&) = delete;

private:
    GLenum capability_;
};

// Gives the current colour back as opaque white when the scope ends; steps
// that tint their quads leave the rest of the frame drawing in white.
class OpaqueWhiteOnExit {
public:
    OpaqueWhiteOnExit() = default;
    ~OpaqueWhiteOnExit()
    {
        static const GLubyte white[4] = {255, 255, 255, 255};
        glColor4ubv(white);
    }
    OpaqueWhiteOnExit(const OpaqueWhiteOnExit&) = delete;
    OpaqueWhiteOnExit& operator=(const OpaqueWhiteOnExit&) = delete;
};

// Window pixels with the origin at the lower-left corner: projection and
// modelview pushed, an orthographic projection of width x height.
class PixelSpaceGuard {
public:
    PixelSpaceGuard(int width, int height)
    {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, width, 0, height, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
    }
    ~PixelSpaceGuard()
    {
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }
    PixelSpaceGuard(const PixelSpaceGuard&) = delete;
    PixelSpaceGuard& operator=(const PixelSpaceGuard&) = delete;
};

}  // namespace base
