// The capabilities glEnable and glDisable switch, glIsEnabled, and glHint.

#include <GLES3/gl3.h>

#include "gl11/enums.h"
#include "gl11/gl11.h"
#include "gl11/state.h"

namespace gl11 {

namespace {

// Switches capabilities on and off in the render state, reports them, and checks and keeps hints.
// Lights share one bit mask, while each other capability has a field of its own holding 0 or 1.
// The setters and the query accept the same names and set GL_INVALID_ENUM for others.
void setEnabled(Context& c, unsigned cap, bool on)
{
    if (refuseInsideBegin(c) || compiledOnly<setEnabled>(c, cap, on)) return;
    RenderState& r = c.gl.r;
    const int32_t v = on ? 1 : 0;
    if (cap >= GL_LIGHT0 && cap < GL_LIGHT0 + maxLights) {
        // Light 2 has bit 4: switching it on turns a mask of 1 into 5, and switching it off gives
        // 1 again.
        const int32_t bit = 1 << (cap - GL_LIGHT0);
        r.lightMask = on ? (r.lightMask | bit) : (r.lightMask & ~bit);
        return;
    }
    switch (cap) {
    case GL_LIGHTING: r.lighting = v; break;
    case GL_NORMALIZE: r.normalize = v; break;
    case GL_TEXTURE_2D: r.texture2D = v; break;
    case GL_TEXTURE_GEN_S: r.texGenS = v; break;
    case GL_TEXTURE_GEN_T: r.texGenT = v; break;
    case GL_BLEND: r.blend = v; break;
    case GL_DEPTH_TEST: r.depthTest = v; break;
    case GL_CULL_FACE: r.cullFace = v; break;
    default: setError(c, GL_INVALID_ENUM); break;
    }
}

// A query has to answer its caller at once, so it skips compiledOnly.
bool isEnabled(Context& c, unsigned cap)
{
    if (refuseInsideBegin(c)) return false;
    const RenderState& r = c.gl.r;
    if (cap >= GL_LIGHT0 && cap < GL_LIGHT0 + maxLights) return (r.lightMask >> (cap - GL_LIGHT0)) & 1;
    switch (cap) {
    case GL_LIGHTING: return r.lighting;
    case GL_NORMALIZE: return r.normalize;
    case GL_TEXTURE_2D: return r.texture2D;
    case GL_TEXTURE_GEN_S: return r.texGenS;
    case GL_TEXTURE_GEN_T: return r.texGenT;
    case GL_BLEND: return r.blend;
    case GL_DEPTH_TEST: return r.depthTest;
    case GL_CULL_FACE: return r.cullFace;
    default: setError(c, GL_INVALID_ENUM); return false;
    }
}

void hint(Context& c, unsigned target, unsigned mode)
{
    if (refuseInsideBegin(c) || compiledOnly<hint>(c, target, mode)) return;
    // Hints ask for nothing a drawing must show; the layer keeps them only.
    const bool known = target >= GL_PERSPECTIVE_CORRECTION_HINT && target <= GL_PERSPECTIVE_CORRECTION_HINT + 4;
    // Five consecutive targets are accepted, but only the perspective one is stored; a valid hint
    // for the other four changes nothing and sets no error.
    if (!known || (mode != GL_DONT_CARE && mode != GL_FASTEST && mode != GL_NICEST)) {
        setError(c, GL_INVALID_ENUM);
        return;
    }
    if (target == GL_PERSPECTIVE_CORRECTION_HINT) c.gl.perspectiveHint = mode;
}

}  // namespace

void glEnable(GLenum cap) { if (Context* c = currentContext) setEnabled(*c, cap, true); }
void glDisable(GLenum cap) { if (Context* c = currentContext) setEnabled(*c, cap, false); }
GLboolean glIsEnabled(GLenum cap)
{
    // GL_FALSE can also mean no current context, a call inside glBegin, or an unknown name.
    Context* c = currentContext;
    return c && isEnabled(*c, cap) ? GL_TRUE : GL_FALSE;
}
void glHint(GLenum target, GLenum mode) { if (Context* c = currentContext) hint(*c, target, mode); }

}  // namespace gl11
