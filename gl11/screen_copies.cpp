// Copies from the framebuffer: into the bound texture (glCopyTexImage2D,
// glCopyTexSubImage2D) and into client memory (glReadPixels).

#include <GLES3/gl3.h>

#include <cstring>
#include <vector>

#include "gl11/enums.h"
#include "gl11/gl11.h"
#include "gl11/state.h"

namespace gl11 {

namespace {

// Copies pixels out of the framebuffer, either into the bound texture or into client memory. Each
// copy checks its arguments, then calls flush before ES reads, so that pending drawing is in the
// framebuffer first. The texture copies pass through compiledOnly and then bind the context's
// texture in ES, since ES copies into whatever is bound there. readPixels skips compiledOnly and
// runs at once, reading RGBA and repacking it by the client's pack settings.
void copyTexImage2D(Context& c, unsigned target, int level, unsigned internalFormat, int x, int y, int width,
                    int height, int border)
{
    if (refuseInsideBegin(c) ||
        compiledOnly<copyTexImage2D>(c, target, level, internalFormat, x, y, width, height, border))
        return;
    // 0 stands for a format that is not accepted, which is refused below as an invalid value.
    const int components = componentsOf(static_cast<int>(internalFormat));
    if (target != GL_TEXTURE_2D) {
        setError(c, GL_INVALID_ENUM);
        return;
    }
    if (level < 0 || components == 0 || width < 0 || height < 0 || border != 0) {
        setError(c, GL_INVALID_VALUE);
        return;
    }
    flush(c);
    bindEsTexture(c, c.gl.r.texture);
    // ES copies no component the framebuffer lacks (a canvas without alpha
    // refuses an RGBA copy); GL 1.1 gives the copy alpha 1 there, as an RGB
    // texture samples.
    GLint alphaBits = 0;
    ::glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    ::glCopyTexImage2D(GL_TEXTURE_2D, level, components == 4 && alphaBits > 0 ? GL_RGBA : GL_RGB, x, y, width, height, 0);
    // Notes the components asked for, not those ES stored: an RGBA copy from a framebuffer without
    // alpha is stored as RGB but noted with 4.
    noteLevel(c, level, width, height, components);
}

// Offsets and sizes are left for ES to check; an error it raises comes back through glGetError.
void copyTexSubImage2D(Context& c, unsigned target, int level, int xoffset, int yoffset, int x, int y,
                       int width, int height)
{
    if (refuseInsideBegin(c) ||
        compiledOnly<copyTexSubImage2D>(c, target, level, xoffset, yoffset, x, y, width, height))
        return;
    if (target != GL_TEXTURE_2D) {
        setError(c, GL_INVALID_ENUM);
        return;
    }
    flush(c);
    bindEsTexture(c, c.gl.r.texture);
    ::glCopyTexSubImage2D(GL_TEXTURE_2D, level, xoffset, yoffset, x, y, width, height);
}

void readPixels(Context& c, int x, int y, int width, int height, unsigned format, unsigned type, void* pixels)
{
    if (refuseInsideBegin(c)) return;
    const int k = componentsOfFormat(format);
    if (k == 0 || type != GL_UNSIGNED_BYTE) {
        setError(c, GL_INVALID_ENUM);
        return;
    }
    if (width < 0 || height < 0) {
        setError(c, GL_INVALID_VALUE);
        return;
    }
    flush(c);
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    // ES can always read a normalised colour buffer as RGBA bytes, so that is read whatever format
    // was asked for. Four-byte texels also leave no padding between rows at ES's default alignment
    // of 4.
    std::vector<uint8_t> rgba(w * h * 4);
    ::glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    const size_t kk = static_cast<size_t>(k);
    // A row length of 0 means that rows are as long as the width read.
    const size_t rowLength = c.pixels.pack[2] > 0 ? static_cast<size_t>(c.pixels.pack[2]) : w;
    const size_t alignment = static_cast<size_t>(c.pixels.pack[5]);
    // Rounds a row up to the alignment: 5 texels of 3 bytes at alignment 4 take 15 bytes, so the
    // stride is 16. The alignment must not be 0.
    const size_t stride = (rowLength * kk + alignment - 1) / alignment * alignment;
    // Skips whole rows, then texels: with that stride, 2 rows and 1 texel start the output at byte
    // 35.
    auto* to = static_cast<uint8_t*>(pixels) + static_cast<size_t>(c.pixels.pack[3]) * stride +
               static_cast<size_t>(c.pixels.pack[4]) * kk;
    // Keeps the first kk bytes of each RGBA texel, so 3 components drop the alpha. Padding and
    // skipped bytes in the client's memory are not written, and an empty area writes nothing.
    for (size_t row = 0; row < h; ++row) {
        for (size_t col = 0; col < w; ++col)
            std::memcpy(to + row * stride + col * kk, &rgba[(row * w + col) * 4], kk);
    }
}

// ---- queries ----

}  // namespace

void glCopyTexImage2D(GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y, GLsizei width,
                      GLsizei height, GLint border)
{
    if (Context* c = currentContext) copyTexImage2D(*c, target, level, internalFormat, x, y, width, height, border);
}
void glCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width,
                         GLsizei height)
{
    if (Context* c = currentContext) copyTexSubImage2D(*c, target, level, xoffset, yoffset, x, y, width, height);
}
void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid* pixels)
{
    if (Context* c = currentContext) readPixels(*c, x, y, width, height, format, type, pixels);
}

}  // namespace gl11
