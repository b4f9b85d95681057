// What fragments do to the framebuffer and the framebuffer's own calls:
// blending, the depth test and mask, clear values and clears, the viewport.

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>

#include "gl11/enums.h"
#include "gl11/gl11.h"
#include "gl11/state.h"

namespace gl11 {

namespace {

// Keeps the blend, depth, clear and viewport state on the layer's side and hands it to ES late.
// The setters check their values and write only to the context; ES hears of them when a batch is
// drawn or a clear runs. Blend, depth and viewport values sit in the render state that batches are
// compared by, while clear values sit outside it and so never split a batch.
bool isBlendFactor(unsigned f, bool source)
{
    switch (f) {
    case GL_ZERO:
    case GL_ONE:
    case GL_SRC_ALPHA:
    case GL_ONE_MINUS_SRC_ALPHA:
    case GL_DST_ALPHA:
    case GL_ONE_MINUS_DST_ALPHA: return true;
    // GL 1.1 takes destination colour only as a source factor and source colour only as a
    // destination factor; ES 3 would accept both either way, so the check is made here.
    case GL_DST_COLOR:
    case GL_ONE_MINUS_DST_COLOR:
    case GL_SRC_ALPHA_SATURATE: return source;
    case GL_SRC_COLOR:
    case GL_ONE_MINUS_SRC_COLOR: return !source;
    default: return false;
    }
}

void blendFunc(Context& c, unsigned src, unsigned dst)
{
    if (refuseInsideBegin(c) || compiledOnly<blendFunc>(c, src, dst)) return;
    if (!isBlendFactor(src, true) || !isBlendFactor(dst, false)) {
        setError(c, GL_INVALID_ENUM);
        return;
    }
    // No flush is needed: the pending batch holds its own copy of the render state, and joinBatch
    // compares it with this one when the next block arrives.
    c.gl.r.blendSrc = src;
    c.gl.r.blendDst = dst;
}

void depthFunc(Context& c, unsigned func)
{
    if (refuseInsideBegin(c) || compiledOnly<depthFunc>(c, func)) return;
    // The eight comparison functions are consecutive enums, so a range test covers them.
    if (func < GL_NEVER || func > GL_ALWAYS) {
        setError(c, GL_INVALID_ENUM);
        return;
    }
    c.gl.r.depthFunc = func;
}

void depthMask(Context& c, bool flag)
{
    if (refuseInsideBegin(c) || compiledOnly<depthMask>(c, flag)) return;
    c.gl.r.depthMask = flag;
}

void clearColor(Context& c, float r, float g, float b, float a)
{
    if (refuseInsideBegin(c) || compiledOnly<clearColor>(c, r, g, b, a)) return;
    set4(c.gl.clearColor, std::clamp(r, 0.0f, 1.0f), std::clamp(g, 0.0f, 1.0f), std::clamp(b, 0.0f, 1.0f),
         std::clamp(a, 0.0f, 1.0f));
}

void clearDepth(Context& c, double depth)
{
    if (refuseInsideBegin(c) || compiledOnly<clearDepth>(c, depth)) return;
    c.gl.clearDepth = std::clamp(depth, 0.0, 1.0);
}

void clearStencil(Context& c, int s)
{
    if (refuseInsideBegin(c) || compiledOnly<clearStencil>(c, s)) return;
    c.gl.clearStencil = s;
}

void clear(Context& c, unsigned mask)
{
    if (refuseInsideBegin(c) || compiledOnly<clear>(c, mask)) return;
    const unsigned known = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    // One unknown bit refuses the whole clear, known buffers included.
    if (mask & ~known) {
        setError(c, GL_INVALID_VALUE);
        return;
    }
    // Vertices given before the clear must be drawn before it, or they would appear on top.
    // Flushing applies the batch's own state, so the current state follows it.
    flush(c);
    apply(c, c.gl.r, true);
    // Values ES already holds are not sent again: a second clear with the same values costs only
    // glClear.
    if (!c.es.clearValuesKnown || std::memcmp(c.es.clearColor, c.gl.clearColor, sizeof c.es.clearColor) != 0)
        ::glClearColor(c.gl.clearColor[0], c.gl.clearColor[1], c.gl.clearColor[2], c.gl.clearColor[3]);
    if (!c.es.clearValuesKnown || c.es.clearDepth != c.gl.clearDepth) ::glClearDepthf(static_cast<float>(c.gl.clearDepth));
    if (!c.es.clearValuesKnown || c.es.clearStencil != c.gl.clearStencil) ::glClearStencil(c.gl.clearStencil);
    copy4(c.gl.clearColor, c.es.clearColor);
    c.es.clearDepth = c.gl.clearDepth;
    c.es.clearStencil = c.gl.clearStencil;
    c.es.clearValuesKnown = true;
    ::glClear(mask);
}

void viewport(Context& c, int x, int y, int width, int height)
{
    if (refuseInsideBegin(c) || compiledOnly<viewport>(c, x, y, width, height)) return;
    // Zero is a valid size; only negatives are refused.
    if (width < 0 || height < 0) {
        setError(c, GL_INVALID_VALUE);
        return;
    }
    const int32_t v[4] = {x, y, width, height};
    std::memcpy(c.gl.r.viewport, v, sizeof v);
}

}  // namespace

void glBlendFunc(GLenum sfactor, GLenum dfactor) { if (Context* c = currentContext) blendFunc(*c, sfactor, dfactor); }
void glDepthFunc(GLenum func) { if (Context* c = currentContext) depthFunc(*c, func); }
// Any nonzero flag counts as true.
void glDepthMask(GLboolean flag) { if (Context* c = currentContext) depthMask(*c, flag != GL_FALSE); }
void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a)
{
    if (Context* c = currentContext) clearColor(*c, r, g, b, a);
}
void glClearDepth(GLclampd depth) { if (Context* c = currentContext) clearDepth(*c, depth); }
void glClearStencil(GLint s) { if (Context* c = currentContext) clearStencil(*c, s); }
void glClear(GLbitfield mask) { if (Context* c = currentContext) clear(*c, mask); }
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (Context* c = currentContext) viewport(*c, x, y, width, height);
}

}  // namespace gl11
