// The attribute stacks: glPushAttrib and glPopAttrib of the server state by
// groups, glPushClientAttrib and glPopClientAttrib of the pixel-store modes,
// and glPixelStorei.

#include <GLES3/gl3.h>

#include <cstring>

#include "gl11/enums.h"
#include "gl11/gl11.h"
#include "gl11/state.h"

namespace gl11 {

namespace {

void pushAttrib(Context& c, unsigned mask)
{
    if (refuseInsideBegin(c) || compiledOnly(c, record<pushAttrib>(mask))) return;
    if (c.attribs.server.size() >= maxAttribDepth) {
        setError(c, GL_STACK_OVERFLOW);
        return;
    }
    c.attribs.server.emplace_back(mask, c.gl);
}

void popAttrib(Context& c)
{
    if (refuseInsideBegin(c) || compiledOnly(c, record<popAttrib>())) return;
    if (c.attribs.server.empty()) {
        setError(c, GL_STACK_UNDERFLOW);
        return;
    }
    const auto [mask, o] = c.attribs.server.back();
    c.attribs.server.pop_back();
    RenderState& r = c.gl.r;
    const RenderState& q = o.r;
    if (mask & GL_CURRENT_BIT) {
        copy4(o.color, c.gl.color);
        std::memcpy(c.gl.normal, o.normal, sizeof c.gl.normal);
        std::memcpy(c.gl.texCoord, o.texCoord, sizeof c.gl.texCoord);
    }
    if (mask & (GL_ENABLE_BIT | GL_LIGHTING_BIT)) {
        r.lighting = q.lighting;
        r.lightMask = q.lightMask;
    }
    if (mask & GL_ENABLE_BIT) {
        r.normalize = q.normalize;
        r.texture2D = q.texture2D;
        r.texGenS = q.texGenS;
        r.texGenT = q.texGenT;
        r.blend = q.blend;
        r.depthTest = q.depthTest;
        r.cullFace = q.cullFace;
    }
    if (mask & GL_LIGHTING_BIT) {
        std::memcpy(r.lights, q.lights, sizeof r.lights);
        std::memcpy(r.materials, q.materials, sizeof r.materials);
        copy4(q.sceneAmbient, r.sceneAmbient);
        r.twoSide = q.twoSide;
        c.gl.shadeModel = o.shadeModel;
    }
    if (mask & GL_COLOR_BUFFER_BIT) {
        r.blend = q.blend;
        r.blendSrc = q.blendSrc;
        r.blendDst = q.blendDst;
        copy4(o.clearColor, c.gl.clearColor);
    }
    if (mask & GL_DEPTH_BUFFER_BIT) {
        r.depthTest = q.depthTest;
        r.depthFunc = q.depthFunc;
        r.depthMask = q.depthMask;
        c.gl.clearDepth = o.clearDepth;
    }
    if (mask & GL_TRANSFORM_BIT) {
        c.gl.matrixMode = o.matrixMode;
        r.normalize = q.normalize;
    }
    if (mask & GL_TEXTURE_BIT) {
        r.texture2D = q.texture2D;
        r.texGenS = q.texGenS;
        r.texGenT = q.texGenT;
        r.texGenModeS = q.texGenModeS;
        r.texGenModeT = q.texGenModeT;
        r.texEnvMode = q.texEnvMode;
        r.texture = c.textures.count(q.texture) ? q.texture : 0;
    }
    if (mask & GL_VIEWPORT_BIT) std::memcpy(r.viewport, q.viewport, sizeof r.viewport);
    if (mask & GL_POLYGON_BIT) r.cullFace = q.cullFace;
    if (mask & GL_HINT_BIT) c.gl.perspectiveHint = o.perspectiveHint;
    if (mask & GL_STENCIL_BUFFER_BIT) c.gl.clearStencil = o.clearStencil;
}

void pushClientAttrib(Context& c, unsigned mask)
{
    if (refuseInsideBegin(c)) return;
    if (c.attribs.client.size() >= maxAttribDepth) {
        setError(c, GL_STACK_OVERFLOW);
        return;
    }
    c.attribs.client.emplace_back(mask, c.pixels);
}

void popClientAttrib(Context& c)
{
    if (refuseInsideBegin(c)) return;
    if (c.attribs.client.empty()) {
        setError(c, GL_STACK_UNDERFLOW);
        return;
    }
    if (c.attribs.client.back().first & GL_CLIENT_PIXEL_STORE_BIT) c.pixels = c.attribs.client.back().second;
    c.attribs.client.pop_back();
}

void pixelStore(Context& c, unsigned pname, int param)
{
    if (refuseInsideBegin(c)) return;
    int32_t* field = nullptr;
    if (pname >= GL_UNPACK_SWAP_BYTES && pname <= GL_UNPACK_ALIGNMENT) field = &c.pixels.unpack[pname - GL_UNPACK_SWAP_BYTES];
    if (pname >= GL_PACK_SWAP_BYTES && pname <= GL_PACK_ALIGNMENT) field = &c.pixels.pack[pname - GL_PACK_SWAP_BYTES];
    if (field == nullptr) {
        setError(c, GL_INVALID_ENUM);
        return;
    }
    const bool alignment = pname == GL_UNPACK_ALIGNMENT || pname == GL_PACK_ALIGNMENT;
    const bool flag = pname == GL_UNPACK_SWAP_BYTES || pname == GL_UNPACK_LSB_FIRST || pname == GL_PACK_SWAP_BYTES ||
                      pname == GL_PACK_LSB_FIRST;
    if ((alignment && param != 1 && param != 2 && param != 4 && param != 8) || (!flag && param < 0)) {
        setError(c, GL_INVALID_VALUE);
        return;
    }
    *field = flag ? (param != 0) : param;
}

}  // namespace

void glPushAttrib(GLbitfield mask)
{
    if (Context* c = currentContext) pushAttrib(*c, mask);
}
void glPopAttrib()
{
    if (Context* c = currentContext) popAttrib(*c);
}
void glPushClientAttrib(GLbitfield mask)
{
    if (Context* c = currentContext) pushClientAttrib(*c, mask);
}
void glPopClientAttrib()
{
    if (Context* c = currentContext) popClientAttrib(*c);
}
void glPixelStorei(GLenum pname, GLint param)
{
    if (Context* c = currentContext) pixelStore(*c, pname, param);
}

}  // namespace gl11
