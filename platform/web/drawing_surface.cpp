/*
 * Keeps an off-screen framebuffer with one colour and one depth-stencil renderbuffer, and copies
 * its colour to the default framebuffer. A zero framebuffer name marks a surface that is not open;
 * showing or closing one does nothing. The names belong to the context current at opening, so
 * later calls need it too.
 */
#include "platform/web/drawing_surface.h"

#include <GLES3/gl3.h>

namespace platform {

bool openDrawingSurface(DrawingSurface& surface, int width, int height)
{
    // Cleared first, so each failure below leaves framebuffer zero. An open surface must be closed
    // before this, or its names are lost.
    surface = DrawingSurface{};
    if (width <= 0 || height <= 0) return false;
    GLuint buffers[2] = {};
    glGenRenderbuffers(2, buffers);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(2, buffers);
        return false;
    }
    surface = DrawingSurface{framebuffer, buffers[0], buffers[1], width, height};
    return true;
}

void showDrawingSurface(const DrawingSurface& surface)
{
    if (surface.framebuffer == 0) return;
    // A blit is cut by the scissor box: the program's own scissor state is
    // put back after.
    const bool scissor = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    if (scissor) glDisable(GL_SCISSOR_TEST);
    // Only the draw binding moves to the canvas; the read binding must still be the surface, as it
    // is the blit's source.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, surface.width, surface.height, 0, 0, surface.width, surface.height, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    // GL_FRAMEBUFFER sets the draw and read bindings together.
    glBindFramebuffer(GL_FRAMEBUFFER, surface.framebuffer);
    if (scissor) glEnable(GL_SCISSOR_TEST);
}

void closeDrawingSurface(DrawingSurface& surface)
{
    if (surface.framebuffer == 0) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &surface.framebuffer);
    const GLuint buffers[2] = {surface.colour, surface.depthStencil};
    glDeleteRenderbuffers(2, buffers);
    // With the names zeroed, a second close returns at once.
    surface = DrawingSurface{};
}

}  // namespace platform
