#include "base/gl_defaults.h"

#include "base/gl.h"

namespace base {

void applyGlDefaults()
{
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClearStencil(0);
    // Equal depth passes too, so a surface drawn again at the same depth still shows.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Rows are read unpadded: three RGB byte pixels take 9 bytes, not 12 as under GL's default of
    // 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The projection is made once with a 4:3 aspect whatever the window's
    // shape; the default 2:1 window shows the picture stretched.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, 1.3333333333333333, static_cast<double>(0.1f), 1000.0);
    // Modelview stays selected because MatrixGuard pushes whichever stack is current.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

Viewport setViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    glViewport(x, y, width, height);
    return Viewport{x, y, width, height};
}

void clearBuffers(bool colour, bool depth, bool stencil)
{
    GLbitfield mask = 0;
    if (colour) mask |= GL_COLOR_BUFFER_BIT;
    if (depth) mask |= GL_DEPTH_BUFFER_BIT;
    if (stencil) mask |= GL_STENCIL_BUFFER_BIT;
    // A depth clear has no effect while glDepthMask is off.
    glClear(mask);
}

}  // namespace base
