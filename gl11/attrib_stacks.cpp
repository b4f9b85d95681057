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

// Keeps copies of GL state on two stacks of the context and gives them back later. A server push
// stores the whole of c.gl beside the caller's mask, and the mask is consulted only on popping,
// when each matching entry of attribGroups copies its members back. The client stack does the same
// for the pixel-store modes in c.pixels, which pixelStore fills. Both stacks share the limit
// maxAttribDepth, and a push or pop that cannot be done sets an error and leaves stack and state
// as they were.
void pushAttrib(Context& c, unsigned mask)
{
    // The test for glBegin comes first, so a refused call never reaches compiledOnly. When either
    // returns true, the stack stays untouched.
    if (refuseInsideBegin(c) || compiledOnly<pushAttrib>(c, mask)) return;
    if (c.attribs.server.size() >= maxAttribDepth) {
        setError(c, GL_STACK_OVERFLOW);
        return;
    }
    c.attribs.server.emplace_back(mask, c.gl);
}

// What each attribute group gives back of the state glPushAttrib kept, s
// being the state now and o the one kept. Groups share members (the blend
// flag is both an enable and a colour-buffer state): each restores all of
// its own from the same kept state, so their order does not matter.
struct AttribGroup {
    // An entry runs when at least one of its bits is in the mask, so an entry with two bits serves
    // either group.
    unsigned bits;
    // The context is passed for the texture group, which must look up whether a name still exists.
    void (*restore)(const Context& c, ServerState& s, const ServerState& o);
};

// A mask may match several entries: GL_ENABLE_BIT alone runs both the lighting-switch entry and
// the one of the other enables. State that no entry copies keeps its present value after a pop,
// and mask bits without an entry do nothing.
const AttribGroup attribGroups[] = {
    {GL_CURRENT_BIT,
     [](const Context&, ServerState& s, const ServerState& o) {
         copy4(o.color, s.color);
         std::memcpy(s.normal, o.normal, sizeof s.normal);
         std::memcpy(s.texCoord, o.texCoord, sizeof s.texCoord);
     }},
    {GL_ENABLE_BIT | GL_LIGHTING_BIT,
     [](const Context&, ServerState& s, const ServerState& o) {
         s.r.lighting = o.r.lighting;
         s.r.lightMask = o.r.lightMask;
     }},
    {GL_ENABLE_BIT,
     [](const Context&, ServerState& s, const ServerState& o) {
         s.r.normalize = o.r.normalize;
         s.r.texture2D = o.r.texture2D;
         s.r.texGenS = o.r.texGenS;
         s.r.texGenT = o.r.texGenT;
         s.r.blend = o.r.blend;
         s.r.depthTest = o.r.depthTest;
         s.r.cullFace = o.r.cullFace;
     }},
    {GL_LIGHTING_BIT,
     [](const Context&, ServerState& s, const ServerState& o) {
         std::memcpy(s.r.lights, o.r.lights, sizeof s.r.lights);
         std::memcpy(s.r.materials, o.r.materials, sizeof s.r.materials);
         copy4(o.r.sceneAmbient, s.r.sceneAmbient);
         s.r.twoSide = o.r.twoSide;
         s.shadeModel = o.shadeModel;
     }},
    {GL_COLOR_BUFFER_BIT,
     [](const Context&, ServerState& s, const ServerState& o) {
         s.r.blend = o.r.blend;
         s.r.blendSrc = o.r.blendSrc;
         s.r.blendDst = o.r.blendDst;
         copy4(o.clearColor, s.clearColor);
     }},
    {GL_DEPTH_BUFFER_BIT,
     [](const Context&, ServerState& s, const ServerState& o) {
         s.r.depthTest = o.r.depthTest;
         s.r.depthFunc = o.r.depthFunc;
         s.r.depthMask = o.r.depthMask;
         s.clearDepth = o.clearDepth;
     }},
    {GL_TRANSFORM_BIT,
     [](const Context&, ServerState& s, const ServerState& o) {
         s.matrixMode = o.matrixMode;
         s.r.normalize = o.r.normalize;
     }},
    {GL_TEXTURE_BIT,
     [](const Context& c, ServerState& s, const ServerState& o) {
         s.r.texture2D = o.r.texture2D;
         s.r.texGenS = o.r.texGenS;
         s.r.texGenT = o.r.texGenT;
         s.r.texGenModeS = o.r.texGenModeS;
         s.r.texGenModeT = o.r.texGenModeT;
         s.r.texEnvMode = o.r.texEnvMode;
         // A texture deleted since is unbound.
         s.r.texture = c.textures.count(o.r.texture) ? o.r.texture : 0;
     }},
    {GL_VIEWPORT_BIT,
     [](const Context&, ServerState& s, const ServerState& o) {
         std::memcpy(s.r.viewport, o.r.viewport, sizeof s.r.viewport);
     }},
    {GL_POLYGON_BIT, [](const Context&, ServerState& s, const ServerState& o) { s.r.cullFace = o.r.cullFace; }},
    {GL_HINT_BIT, [](const Context&, ServerState& s, const ServerState& o) { s.perspectiveHint = o.perspectiveHint; }},
    {GL_STENCIL_BUFFER_BIT,
     [](const Context&, ServerState& s, const ServerState& o) { s.clearStencil = o.clearStencil; }},
};

void popAttrib(Context& c)
{
    if (refuseInsideBegin(c) || compiledOnly<popAttrib>(c)) return;
    if (c.attribs.server.empty()) {
        setError(c, GL_STACK_UNDERFLOW);
        return;
    }
    // Copied out rather than bound by reference, because pop_back destroys the entry before the
    // groups read from it.
    const auto [mask, kept] = c.attribs.server.back();
    c.attribs.server.pop_back();
    for (const AttribGroup& group : attribGroups)
        if (mask & group.bits) group.restore(c, c.gl, kept);
}

void pushClientAttrib(Context& c, unsigned mask)
{
    // No compiledOnly here or in the other client calls: OpenGL runs these at once even while a
    // display list is being compiled.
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
    // The modes come back only if the push asked for them, but the entry is removed either way, so
    // pushes and pops stay paired.
    if (c.attribs.client.back().first & GL_CLIENT_PIXEL_STORE_BIT) c.pixels = c.attribs.client.back().second;
    c.attribs.client.pop_back();
}

// Finds the field by its distance from the first name of its range, checks the value, and only
// then writes, so a refused call changes nothing.
void pixelStore(Context& c, unsigned pname, int param)
{
    if (refuseInsideBegin(c)) return;
    int32_t* field = nullptr;
    // The six unpack names are consecutive, as are the six pack names, so GL_UNPACK_ALIGNMENT
    // lands on index 5. The arrays must keep that order.
    if (pname >= GL_UNPACK_SWAP_BYTES && pname <= GL_UNPACK_ALIGNMENT) field = &c.pixels.unpack[pname - GL_UNPACK_SWAP_BYTES];
    if (pname >= GL_PACK_SWAP_BYTES && pname <= GL_PACK_ALIGNMENT) field = &c.pixels.pack[pname - GL_PACK_SWAP_BYTES];
    if (field == nullptr) {
        setError(c, GL_INVALID_ENUM);
        return;
    }
    const bool alignment = pname == GL_UNPACK_ALIGNMENT || pname == GL_PACK_ALIGNMENT;
    const bool flag = pname == GL_UNPACK_SWAP_BYTES || pname == GL_UNPACK_LSB_FIRST || pname == GL_PACK_SWAP_BYTES ||
                      pname == GL_PACK_LSB_FIRST;
    // An alignment of 3 and a row length of -1 are both refused, while a flag takes any number: -1
    // for GL_PACK_SWAP_BYTES is stored as 1.
    if ((alignment && param != 1 && param != 2 && param != 4 && param != 8) || (!flag && param < 0)) {
        setError(c, GL_INVALID_VALUE);
        return;
    }
    *field = flag ? (param != 0) : param;
}

}  // namespace

// Without a current context, this and the other entry points do nothing and record no error.
void glPushAttrib(GLbitfield mask) { if (Context* c = currentContext) pushAttrib(*c, mask); }
void glPopAttrib() { if (Context* c = currentContext) popAttrib(*c); }
void glPushClientAttrib(GLbitfield mask) { if (Context* c = currentContext) pushClientAttrib(*c, mask); }
void glPopClientAttrib() { if (Context* c = currentContext) popClientAttrib(*c); }
void glPixelStorei(GLenum pname, GLint param) { if (Context* c = currentContext) pixelStore(*c, pname, param); }

}  // namespace gl11
