// Immediate mode: glBegin and glEnd blocks, the current attributes, and the
// batch of streamed vertices that blocks sharing the state a draw shows
// become, drawn in one call.

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>

#include "gl11/enums.h"
#include "gl11/gl11.h"
#include "gl11/state.h"

namespace gl11 {

namespace {

// Whether a block of n vertices makes at least one primitive.
bool producesPrimitives(unsigned mode, size_t n)
{
    switch (mode) {
    case GL_POINTS: return n >= 1;
    case GL_LINES:
    case GL_LINE_STRIP:
    case GL_LINE_LOOP: return n >= 2;
    case GL_QUADS:
    case GL_QUAD_STRIP: return n >= 4;
    default: return n >= 3;
    }
}

// The part of a render state that a draw with it shows: what is switched
// off (a light's colours with lighting off, the blend function with blending
// off, the bound texture with texturing off) set to zero. Two states whose
// parts are the same draw the same pixels.
void drawnPart(const Context& c, const RenderState& r, RenderState& out)
{
    out = r;
    const bool textured = texturing(c, r);
    if (!usesNormals(r, textured)) out.normalize = 0;
    if (!r.lighting) {
        out.lightMask = out.twoSide = 0;
        std::memset(out.sceneAmbient, 0, sizeof out.sceneAmbient);
        std::memset(out.lights, 0, sizeof out.lights);
        std::memset(out.materials, 0, sizeof out.materials);
    } else {
        for (int i = 0; i < maxLights; ++i)
            if (!(r.lightMask & (1 << i))) std::memset(&out.lights[i], 0, sizeof out.lights[i]);
        if (!r.twoSide) std::memset(&out.materials[1], 0, sizeof out.materials[1]);
    }
    if (!textured) {
        out.texture2D = out.texGenS = out.texGenT = 0;
        out.texGenModeS = out.texGenModeT = out.texEnvMode = out.texture = 0;
        std::memset(out.textureMatrix, 0, sizeof out.textureMatrix);
    } else {
        if (!r.texGenS) out.texGenModeS = 0;
        if (!r.texGenT) out.texGenModeT = 0;
    }
    if (!r.blend) out.blendSrc = out.blendDst = 0;
    // Without the depth test, GL neither tests nor writes depth.
    if (!r.depthTest) out.depthFunc = out.depthMask = 0;
}

bool drawSame(Context& c, const RenderState& pending, const RenderState& r)
{
    if (std::memcmp(&pending, &r, sizeof r) == 0) return true;
    if (!c.immediate.pendingDrawnValid) {
        drawnPart(c, pending, c.immediate.pendingDrawn);
        c.immediate.pendingDrawnValid = true;
    }
    drawnPart(c, r, c.immediate.drawnScratch);
    return std::memcmp(&c.immediate.pendingDrawn, &c.immediate.drawnScratch, sizeof r) == 0;
}

// The batch that vertices of this kind drawn with the current state join:
// the pending one if it draws alike, else a fresh one after it is drawn.
void joinBatch(Context& c, unsigned kind)
{
    const Immediate& i = c.immediate;
    if (!i.pending.empty() && (kind != i.pendingKind || !drawSame(c, i.pendingState, c.gl.r))) flush(c);
    if (c.immediate.pending.empty()) {
        c.immediate.pendingKind = kind;
        c.immediate.pendingState = c.gl.r;
        c.immediate.pendingDrawnValid = false;
    }
}

void submit(Context& c, unsigned kind)
{
    joinBatch(c, kind);
    toPrimitives(c.immediate.mode, c.immediate.block, c.immediate.pending);
}

// Whether the draw with this state reads the eye-space normals.
bool readsNormals(const Context& c, const RenderState& r)
{
    return r.lighting || ((r.texGenS || r.texGenT) && usesNormals(r, texturing(c, r)));
}

void begin(Context& c, unsigned mode)
{
    if (refuseInsideBegin(c)) return;
    if (mode > GL_POLYGON) {
        setError(c, GL_INVALID_ENUM);
        return;
    }
    c.immediate.inBegin = true;
    c.immediate.mode = mode;
    c.immediate.block.clear();
    c.immediate.given = 0;
}

void vertex(Context& c, float x, float y, float z)
{
    if (!c.immediate.inBegin) return;  // outside glBegin and glEnd a vertex does nothing
    const bool compileOnly = c.lists.compiling && !c.lists.compileAndExecute && c.lists.executing == 0;
    const float* k = compileOnly ? c.lists.shadow.color : c.gl.color;
    const float* n = compileOnly ? c.lists.shadow.normal : c.gl.normal;
    const float* t = compileOnly ? c.lists.shadow.texCoord : c.gl.texCoord;
    c.immediate.block.push_back(Vertex{{x, y, z, 1}, {n[0], n[1], n[2]}, {k[0], k[1], k[2], k[3]}, {t[0], t[1]}});
}

void end(Context& c)
{
    if (!c.immediate.inBegin) {
        setError(c, GL_INVALID_OPERATION);
        return;
    }
    c.immediate.inBegin = false;
    const unsigned kind = kindOf(c.immediate.mode);
    if (compilingCalls(c)) {
        compileBlock(c, kind);
        if (!c.lists.compileAndExecute) return;
    }
    // Into eye space, so that batches span matrix changes: the block's own
    // vertices, before they are repeated into primitives. Normals only where
    // the draw reads them (a batch shares that).
    const RenderState& r = c.gl.r;
    if (!producesPrimitives(c.immediate.mode, c.immediate.block.size())) return;
    const Mat4& mv = c.matrices.stacks[0].back();
    const std::array<float, 9>* nm = readsNormals(c, r) ? &modelViewNormals(c) : nullptr;
    for (Vertex& v : c.immediate.block) {
        float p[4];
        transformPoint(mv, v.position, p);
        std::memcpy(v.position, p, sizeof p);
        if (nm == nullptr) continue;
        float n[3];
        transformNormal(*nm, v.normal, n);
        std::memcpy(v.normal, n, sizeof n);
    }
    submit(c, kind);
}

}  // namespace

// The floats a batched list keeps per vertex of a draw whose blocks gave the
// attributes in `given`: x, y, z (w is 1), then the normal, the colour and
// the texture coordinates of those given.
size_t packedFloats(unsigned given)
{
    return 3 + ((given & normalSet) ? 3 : 0) + ((given & colorSet) ? 4 : 0) + ((given & texCoordSet) ? 2 : 0);
}

void packVertices(const Vertex* v, size_t n, unsigned given, std::vector<float>& out)
{
    for (size_t k = 0; k < n; ++k) {
        out.insert(out.end(), v[k].position, v[k].position + 3);
        if (given & normalSet) out.insert(out.end(), v[k].normal, v[k].normal + 3);
        if (given & colorSet) out.insert(out.end(), v[k].color, v[k].color + 4);
        if (given & texCoordSet) out.insert(out.end(), v[k].texCoord, v[k].texCoord + 2);
    }
}

// A list's draw, its vertices already primitives in object space and packed
// (packVertices), into the batch as immediate mode's blocks go: into eye
// space by the current modelview, the attributes the list's blocks did not
// give read from the current values as the list's own draw would read them.
void batchPrimitives(Context& c, unsigned kind, const float* v, size_t n, unsigned given)
{
    if (n == 0) return;
    joinBatch(c, kind);
    const RenderState& r = c.gl.r;
    const Mat4& mv = c.matrices.stacks[0].back();
    const std::array<float, 9>* nm = readsNormals(c, r) ? &modelViewNormals(c) : nullptr;
    std::vector<Vertex>& out = c.immediate.pending;
    const size_t at = out.size();
    out.resize(at + n);
    Vertex* to = out.data() + at;
    // Each attribute from the list's vertices or, not given, the current
    // value for all of them: a source and its step per vertex.
    const size_t step = packedFloats(given);
    size_t offset = 3;
    auto source = [&](unsigned attribute, const float* current, size_t size, size_t& stride) {
        if (!(given & attribute)) {
            stride = 0;
            return current;
        }
        stride = step;
        const float* from = v + offset;
        offset += size;
        return from;
    };
    size_t normalStep = 0, colorStep = 0, texCoordStep = 0;
    const float* normals = source(normalSet, c.gl.normal, 3, normalStep);
    const float* colors = source(colorSet, c.gl.color, 4, colorStep);
    const float* texCoords = source(texCoordSet, c.gl.texCoord, 2, texCoordStep);
    // The matrices held in locals, so that the writes through `to` cannot
    // make them read again for every vertex.
    const Mat4 m = mv;
    for (size_t k = 0; k < n; ++k) {
        const float* p = v + k * step;
        float* q = to[k].position;
        const float x = p[0], y = p[1], z = p[2];
        q[0] = m[0] * x + m[4] * y + m[8] * z + m[12];
        q[1] = m[1] * x + m[5] * y + m[9] * z + m[13];
        q[2] = m[2] * x + m[6] * y + m[10] * z + m[14];
        q[3] = m[3] * x + m[7] * y + m[11] * z + m[15];
        std::memcpy(to[k].color, colors + k * colorStep, sizeof to[k].color);
        std::memcpy(to[k].texCoord, texCoords + k * texCoordStep, sizeof to[k].texCoord);
    }
    if (nm != nullptr) {
        const std::array<float, 9> t = *nm;
        for (size_t k = 0; k < n; ++k) {
            const float* a = normals + k * normalStep;
            float* b = to[k].normal;
            const float x = a[0], y = a[1], z = a[2];
            b[0] = t[0] * x + t[3] * y + t[6] * z;
            b[1] = t[1] * x + t[4] * y + t[7] * z;
            b[2] = t[2] * x + t[5] * y + t[8] * z;
        }
    } else {
        for (size_t k = 0; k < n; ++k) std::memcpy(to[k].normal, normals + k * normalStep, sizeof to[k].normal);
    }
}

unsigned kindOf(unsigned mode)
{
    if (mode == GL_POINTS) return GL_POINTS;
    if (mode == GL_LINES || mode == GL_LINE_LOOP || mode == GL_LINE_STRIP) return GL_LINES;
    return GL_TRIANGLES;
}

// A glBegin block as separate points, lines or triangles. Quads (a quad
// strip's too) split along the diagonal from their first to their third
// vertex, as Mesa splits them, which shows in how colours blend across them. A vertex left over from an incomplete primitive is dropped, as in
// GL.
void toPrimitives(unsigned mode, const std::vector<Vertex>& v, std::vector<Vertex>& out)
{
    const size_t n = v.size();
    auto line = [&](size_t a, size_t b) {
        out.push_back(v[a]);
        out.push_back(v[b]);
    };
    auto triangle = [&](size_t a, size_t b, size_t c) {
        out.push_back(v[a]);
        out.push_back(v[b]);
        out.push_back(v[c]);
    };
    switch (mode) {
    case GL_POINTS: out.insert(out.end(), v.begin(), v.end()); break;
    case GL_LINES:
        for (size_t i = 0; i + 1 < n; i += 2) line(i, i + 1);
        break;
    case GL_LINE_STRIP:
    case GL_LINE_LOOP:
        for (size_t i = 0; i + 1 < n; ++i) line(i, i + 1);
        if (mode == GL_LINE_LOOP && n >= 2) line(n - 1, 0);
        break;
    case GL_TRIANGLES:
        for (size_t i = 0; i + 2 < n; i += 3) triangle(i, i + 1, i + 2);
        break;
    case GL_TRIANGLE_STRIP:
        for (size_t i = 0; i + 2 < n; ++i) {
            if (i % 2 == 0) triangle(i, i + 1, i + 2);
            else triangle(i + 1, i, i + 2);
        }
        break;
    case GL_TRIANGLE_FAN:
    case GL_POLYGON:
        for (size_t i = 1; i + 1 < n; ++i) triangle(0, i, i + 1);
        break;
    case GL_QUADS:
        for (size_t i = 0; i + 3 < n; i += 4) {
            triangle(i, i + 1, i + 2);
            triangle(i, i + 2, i + 3);
        }
        break;
    case GL_QUAD_STRIP:
        for (size_t i = 0; i + 3 < n; i += 2) {
            triangle(i, i + 1, i + 3);
            triangle(i, i + 3, i + 2);
        }
        break;
    default: break;
    }
}

void color(Context& c, float r, float g, float b, float a)
{
    if (!c.immediate.inBegin && c.lists.compiling && c.lists.executing == 0) noteAttributeOp(c, colorSet);
    const bool compileOnly = c.lists.compiling && !c.lists.compileAndExecute && c.lists.executing == 0;
    if (c.immediate.inBegin) c.immediate.given |= colorSet;
    else if (compiledOnly<color>(c, r, g, b, a)) {
        set4(c.lists.shadow.color, r, g, b, a);
        return;
    }
    set4(compileOnly ? c.lists.shadow.color : c.gl.color, r, g, b, a);
}

void normal(Context& c, float x, float y, float z)
{
    if (!c.immediate.inBegin && c.lists.compiling && c.lists.executing == 0) noteAttributeOp(c, normalSet);
    const bool compileOnly = c.lists.compiling && !c.lists.compileAndExecute && c.lists.executing == 0;
    float* to = compileOnly ? c.lists.shadow.normal : c.gl.normal;
    if (c.immediate.inBegin) c.immediate.given |= normalSet;
    else if (compiledOnly<normal>(c, x, y, z)) to = c.lists.shadow.normal;
    to[0] = x;
    to[1] = y;
    to[2] = z;
}

void texCoord(Context& c, float s, float t)
{
    if (!c.immediate.inBegin && c.lists.compiling && c.lists.executing == 0) noteAttributeOp(c, texCoordSet);
    const bool compileOnly = c.lists.compiling && !c.lists.compileAndExecute && c.lists.executing == 0;
    float* to = compileOnly ? c.lists.shadow.texCoord : c.gl.texCoord;
    if (c.immediate.inBegin) c.immediate.given |= texCoordSet;
    else if (compiledOnly<texCoord>(c, s, t)) to = c.lists.shadow.texCoord;
    to[0] = s;
    to[1] = t;
}

namespace {

// Four copies of one triangle list (the same positions and colours, each its
// own texture coordinates), textured, modulating, unlit, added by blending
// ONE, ONE without the depth test: every fragment of one copy has one in each
// of the others, and what they add, each clamped to 1, is what their sum adds
// clamped to 1. Drawn as one list whose fragments sample the texture four
// times, they cost a quarter of the fill and blending (the sum is rounded to
// the framebuffer's levels once instead of four times): the blur passes'
// four shifted screens.
bool drawsAsTaps(const Context& c)
{
    const std::vector<Vertex>& p = c.immediate.pending;
    const RenderState& r = c.immediate.pendingState;
    if (c.immediate.pendingKind != GL_TRIANGLES || p.empty() || p.size() % taps != 0) return false;
    if (!r.blend || r.blendSrc != GL_ONE || r.blendDst != GL_ONE || r.depthTest || r.lighting) return false;
    if (r.texEnvMode != GL_MODULATE || r.texGenS || r.texGenT || !texturing(c, r)) return false;
    const size_t n = p.size() / taps;
    for (size_t copy = 1; copy < taps; ++copy) {
        for (size_t v = 0; v < n; ++v) {
            const Vertex& a = p[v];
            const Vertex& b = p[copy * n + v];
            if (std::memcmp(a.position, b.position, sizeof a.position) != 0 ||
                std::memcmp(a.color, b.color, sizeof a.color) != 0)
                return false;
        }
    }
    return true;
}

void drawTaps(Context& c)
{
    const std::vector<Vertex>& p = c.immediate.pending;
    const size_t n = p.size() / taps;
    std::vector<TapVertex>& out = c.immediate.tapScratch;
    out.resize(n);
    for (size_t v = 0; v < n; ++v) {
        out[v].vertex = p[v];
        for (size_t t = 1; t < taps; ++t) std::memcpy(out[v].taps[t - 1], p[t * n + v].texCoord, sizeof(float) * 2);
    }
    apply(c, c.immediate.pendingState, false, true);
    setModelView(c, identity(), false);
    bindArray(c, c.es.tapArray);
    bindArrayBuffer(c, c.es.tapBuffer);
    ::glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(TapVertex)), out.data(), GL_STREAM_DRAW);
    ::glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(n));
    ++c.draws;
    c.vertices += static_cast<long>(p.size());
    c.immediate.pending.clear();
}

}  // namespace

void flush(Context& c)
{
    if (c.immediate.pending.empty()) return;
    if (drawsAsTaps(c)) {
        drawTaps(c);
        return;
    }
    apply(c, c.immediate.pendingState);
    setModelView(c, identity(), usesNormals(c.immediate.pendingState, texturing(c, c.immediate.pendingState)));
    const size_t bytes = c.immediate.pending.size() * sizeof(Vertex);
    bindArray(c, c.es.streamArray);
    bindArrayBuffer(c, c.es.streamBuffer);
    if (c.es.streamOffset + bytes > c.es.streamCapacity) {
        // A fresh store: ES need not wait for the draws still reading the old.
        c.es.streamCapacity = std::max({c.es.streamCapacity, 2 * bytes, size_t{1} << 20});
        c.es.streamCapacity -= c.es.streamCapacity % sizeof(Vertex);
        ::glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(c.es.streamCapacity), nullptr, GL_STREAM_DRAW);
        c.es.streamOffset = 0;
    }
    ::glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(c.es.streamOffset), static_cast<GLsizeiptr>(bytes),
                      c.immediate.pending.data());
    ::glDrawArrays(c.immediate.pendingKind, static_cast<GLint>(c.es.streamOffset / sizeof(Vertex)),
                   static_cast<GLsizei>(c.immediate.pending.size()));
    c.es.streamOffset += bytes;
    ++c.draws;
    c.vertices += static_cast<long>(c.immediate.pending.size());
    c.immediate.pending.clear();
}

bool texturing(const Context& c, const RenderState& r) { return r.texture2D && textureComplete(c, r.texture); }

bool usesNormals(const RenderState& r, bool texturing)
{
    return r.lighting ||
           (texturing && ((r.texGenS && r.texGenModeS == GL_SPHERE_MAP) || (r.texGenT && r.texGenModeT == GL_SPHERE_MAP)));
}

void flushPending()
{
    if (Context* c = currentContext) flush(*c);
}

void glBegin(GLenum mode) { if (Context* c = currentContext) begin(*c, mode); }
void glEnd() { if (Context* c = currentContext) end(*c); }
void glVertex2f(GLfloat x, GLfloat y) { if (Context* c = currentContext) vertex(*c, x, y, 0); }
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) { if (Context* c = currentContext) vertex(*c, x, y, z); }
void glNormal3f(GLfloat x, GLfloat y, GLfloat z) { if (Context* c = currentContext) normal(*c, x, y, z); }
void glTexCoord2f(GLfloat s, GLfloat t) { if (Context* c = currentContext) texCoord(*c, s, t); }
void glColor3f(GLfloat r, GLfloat g, GLfloat b) { if (Context* c = currentContext) color(*c, r, g, b, 1); }
void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { if (Context* c = currentContext) color(*c, r, g, b, a); }
void glColor4ubv(const GLubyte* v)
{
    if (Context* c = currentContext) color(*c, v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f);
}

// Draws what is batched, then has ES flush.
void glFlush()
{
    Context* c = currentContext;
    if (!c || refuseInsideBegin(*c)) return;
    flush(*c);
    ::glFlush();
}

}  // namespace gl11
