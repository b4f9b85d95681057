/*
 * Draws GL 1.1's fixed-function calls through OpenGL ES 3 and one shader program. Setters such as
 * blendFunc() only change the program's state in s_; ES is brought up to date by apply() when
 * something is drawn or cleared. The vertices between begin() and end() become separate primitives
 * in eye space and join a pending batch, which grows while primitive kind and state stay the same
 * and is drawn by flush(). Code that touches what a pending draw depends on, such as a texture or
 * the framebuffer, has to call flush() first. While a display list is compiled, calls are stored
 * as closures that callList() runs later.
 */
#include "gl11/context.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gl11/enums.h"
#include "gl11/mipmaps.h"
#include "gl11/shader.h"

namespace gl11 {

namespace {

// GL 1.1's limits as Mesa gives them.
constexpr size_t maxStackDepth[3] = {32, 32, 10};  // modelview, projection, texture
// Limits the server stack of pushAttrib() and the client stack of pushClientAttrib() alike, and is
// what get() reports for both.
constexpr size_t maxAttribDepth = 16;
// callList() ignores calls nested deeper than this, which also ends a list that calls itself.
constexpr int maxListNesting = 64;

// Bits of blockSet_: which attributes were given between begin() and end(). drawList() takes the
// others from the current values when the list runs.
enum : unsigned { colorSet = 1, normalSet = 2, texCoordSet = 4 };

// The source comes first here, the other way round from memcpy and from set4() below.
void copy4(const float* from, float* to) { std::memcpy(to, from, 4 * sizeof(float)); }
void set4(float* to, float a, float b, float c, float d)
{
    to[0] = a;
    to[1] = b;
    to[2] = c;
    to[3] = d;
}

// The primitive ES draws a GL primitive as.
unsigned kindOf(unsigned mode)
{
    // Strips, loops, quads and polygons need no kind of their own because toPrimitives() has
    // already split them. Blocks of different modes can so share a batch: a quad block and a
    // triangle fan both end up as GL_TRIANGLES.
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
    // Results are appended to out, so the caller clears it first. The loops below compare i + k
    // with n rather than i with n - k, because n is unsigned and n - k would wrap round for a
    // block with too few vertices.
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
        // The closing line needs two vertices: a loop of 2 gives 0-1 and 1-0, a loop of 1 gives
        // nothing.
        if (mode == GL_LINE_LOOP && n >= 2) line(n - 1, 0);
        break;
    case GL_TRIANGLES:
        for (size_t i = 0; i + 2 < n; i += 3) triangle(i, i + 1, i + 2);
        break;
    case GL_TRIANGLE_STRIP:
        for (size_t i = 0; i + 2 < n; ++i) {
            // Every other triangle of a strip has its first two vertices swapped, so that all face
            // the same way and culling and two-sided lighting treat the strip as one surface. Four
            // vertices give (0, 1, 2) and (2, 1, 3).
            if (i % 2 == 0) triangle(i, i + 1, i + 2);
            else triangle(i + 1, i, i + 2);
        }
        break;
    case GL_TRIANGLE_FAN:
    case GL_POLYGON:
        // Each triangle shares vertex 0: five vertices give (0, 1, 2), (0, 2, 3) and (0, 3, 4).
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
            // A quad strip stores its vertices in pairs, so the outline of the first quad is 0, 1,
            // 3, 2. Its diagonal runs from 0 to 3, giving (0, 1, 3) and (0, 3, 2); the next quad
            // starts two vertices on and shares the pair 2, 3.
            triangle(i, i + 1, i + 3);
            triangle(i, i + 3, i + 2);
        }
        break;
    default: break;
    }
}

// Describes the layout of Vertex to the vertex array and buffer that are bound at the time, so
// both must be bound before the call. The constructor does this for the stream and endList() for
// each list with vertices.
void setUpAttributes()
{
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    // With a buffer bound, ES takes the pointer argument as a byte offset into that buffer.
    auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
    // Positions are passed with their w, since end() stores the result of a matrix transform, not
    // just x, y and z.
    glVertexAttribPointer(positionAttribute, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, position)));
    glVertexAttribPointer(normalAttribute, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, normal)));
    glVertexAttribPointer(colorAttribute, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, color)));
    glVertexAttribPointer(texCoordAttribute, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, texCoord)));
    for (unsigned a : {positionAttribute, normalAttribute, colorAttribute, texCoordAttribute})
        glEnableVertexAttribArray(a);
}

// Returns a shader the caller must delete. A failure ends the process, since the layer has nothing
// to draw with if its one program is missing.
GLuint compile(GLenum type, const char* source)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "gl11: the fixed-function shader does not compile: %s\n", log);
        std::abort();
    }
    return shader;
}

// Tells whether GL 1.1 takes f on the given side of the blend. The two sides differ: GL_DST_COLOR
// is a factor for the source only and GL_SRC_COLOR for the destination only. ES is less strict
// about this, so the error has to be raised here.
bool isBlendFactor(unsigned f, bool source)
{
    switch (f) {
    case GL_ZERO:
    case GL_ONE:
    case GL_SRC_ALPHA:
    case GL_ONE_MINUS_SRC_ALPHA:
    case GL_DST_ALPHA:
    case GL_ONE_MINUS_DST_ALPHA: return true;
    case GL_DST_COLOR:
    case GL_ONE_MINUS_DST_COLOR:
    case GL_SRC_ALPHA_SATURATE: return source;
    case GL_SRC_COLOR:
    case GL_ONE_MINUS_SRC_COLOR: return !source;
    default: return false;
    }
}

void setEsEnabled(GLenum cap, bool on)
{
    if (on) glEnable(cap);
    else glDisable(cap);
}

}  // namespace

// Sets GL 1.1's initial state, then builds the ES objects. An ES context must already be current,
// as the viewport is read from it and the program and buffers are made in it.
Context::Context()
{
    // Each stack starts with one identity matrix and popMatrix() refuses to remove the last one,
    // so stacks_[i].back() can be used without a check.
    for (auto& stack : stacks_) stack.assign(1, identity());
    set4(s_.color, 1, 1, 1, 1);
    s_.normal[2] = 1;
    s_.matrixMode = GL_MODELVIEW;
    s_.shadeModel = GL_SMOOTH;
    s_.perspectiveHint = GL_DONT_CARE;
    s_.clearDepth = 1;
    RenderState& r = s_.r;
    std::memcpy(r.projection, identity().data(), sizeof r.projection);
    std::memcpy(r.textureMatrix, identity().data(), sizeof r.textureMatrix);
    set4(r.sceneAmbient, 0.2f, 0.2f, 0.2f, 1);
    for (int i = 0; i < 8; ++i) {
        LightState& l = r.lights[i];
        // Only light 0 starts with white diffuse and specular light; the other seven start black,
        // so enabling one of them adds nothing until it is given a colour.
        const float on = i == 0 ? 1.0f : 0.0f;
        set4(l.ambient, 0, 0, 0, 1);
        set4(l.diffuse, on, on, on, 1);
        set4(l.specular, on, on, on, 1);
        // A w of 0 makes the light directional, shining from +z in eye space.
        set4(l.position, 0, 0, 1, 0);
    }
    // Index 0 is the front side and index 1 the back, the order material() and uploadUniforms()
    // use.
    for (MaterialState& m : r.materials) {
        set4(m.ambient, 0.2f, 0.2f, 0.2f, 1);
        set4(m.diffuse, 0.8f, 0.8f, 0.8f, 1);
        set4(m.specular, 0, 0, 0, 1);
        set4(m.emission, 0, 0, 0, 1);
        m.shininess = 0;
    }
    r.texGenModeS = r.texGenModeT = GL_EYE_LINEAR;
    r.texEnvMode = GL_MODULATE;
    r.blendSrc = GL_ONE;
    r.blendDst = GL_ZERO;
    r.depthFunc = GL_LESS;
    r.depthMask = 1;
    // GL's initial viewport is the size of the window, which this layer does not know, so it is
    // taken from ES.
    glGetIntegerv(GL_VIEWPORT, r.viewport);
    // Index 5 is the alignment, counted from GL_UNPACK_SWAP_BYTES as in pixelStore(). Rows in
    // client memory are padded to 4 bytes until the program asks for something else.
    pixels_.unpack[5] = pixels_.pack[5] = 4;
    // Name 0 is a texture like others in GL, and it needs a record from the start:
    // textureComplete() and popAttrib() look names up here.
    textures_[0] = TextureInfo{};

    program_ = glCreateProgram();
    const GLuint vs = compile(GL_VERTEX_SHADER, vertexShaderSource);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentShaderSource);
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    // Deleting only marks the shaders; they live on while they are attached to the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[2048] = {};
        glGetProgramInfoLog(program_, sizeof log, nullptr, log);
        std::fprintf(stderr, "gl11: the fixed-function shader does not link: %s\n", log);
        std::abort();
    }
    // The position in uniformNames is also the index used with uniforms_, so the names and the
    // enum must keep the same order. A name the linker dropped gives -1, which the glUniform calls
    // ignore.
    for (int u = 0; u < uniformCount; ++u) uniforms_[u] = glGetUniformLocation(program_, uniformNames[u]);
    // The program is made current once, here. Later glUniform calls and draws rely on it staying
    // current, so other code sharing the context must not leave another one in use.
    glUseProgram(program_);
    // Matches the glActiveTexture(GL_TEXTURE0) below: texture binding and sampling both use unit
    // 0.
    glUniform1i(uniforms_[uSampler], 0);

    glGenVertexArrays(1, &streamArray_);
    glGenBuffers(1, &streamBuffer_);
    glBindVertexArray(streamArray_);
    glBindBuffer(GL_ARRAY_BUFFER, streamBuffer_);
    // Comes after both binds, since it records the layout in the bound vertex array together with
    // the bound buffer.
    setUpAttributes();
    // The layer reads and writes client memory itself, with the modes the
    // program set; ES always sees tightly packed rows.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glActiveTexture(GL_TEXTURE0);
}

// Deletes names in ES, so the context they were made in must still be current. A list still being
// compiled owns no ES objects yet, because endList() makes them.
Context::~Context()
{
    for (auto& [name, list] : lists_) {
        glDeleteBuffers(1, &list->buffer);
        glDeleteVertexArrays(1, &list->vertexArray);
    }
    glDeleteBuffers(1, &streamBuffer_);
    glDeleteVertexArrays(1, &streamArray_);
    glDeleteProgram(program_);
}

// Keeps the first error until getError() collects it; errors raised in between are dropped, as
// with GL's single error flag.
void Context::setError(unsigned error)
{
    if (error_ == GL_NO_ERROR) error_ = error;
}

// Returns true when the caller must stop. Callers test it before compiledOnly(), so a call refused
// inside a block does not end up in a list either.
bool Context::refuseInsideBegin()
{
    if (inBegin_) setError(GL_INVALID_OPERATION);
    return inBegin_;
}

// A call made while a list is being compiled goes into the list; it runs now
// as well only in GL_COMPILE_AND_EXECUTE. Calls made by a list being run are
// not compiled again.
template <class Op>
bool Context::compiledOnly(Op&& op)
{
    // True tells the caller to return without doing anything more. Callers that check their
    // arguments after this point raise the error when the list runs, not while it is compiled. The
    // executing_ test is what lets a stored closure call its public method again without being
    // stored a second time.
    if (!compiling_ || executing_ > 0) return false;
    compiling_->ops.emplace_back(std::forward<Op>(op));
    return !compileAndExecute_;
}

// ---- primitives ----

void Context::begin(unsigned mode)
{
    if (refuseInsideBegin()) return;
    // The modes run without gaps from GL_POINTS, which is 0, to GL_POLYGON, so one comparison on
    // the unsigned value is enough.
    if (mode > GL_POLYGON) {
        setError(GL_INVALID_ENUM);
        return;
    }
    inBegin_ = true;
    beginMode_ = mode;
    // A block is not stored in a list call by call: vertices gather here whether or not a list is
    // open, and end() decides where they go. That is why begin() does not use compiledOnly().
    block_.clear();
    blockSet_ = 0;
}

void Context::vertex(float x, float y, float z)
{
    if (!inBegin_) return;  // outside glBegin and glEnd a vertex does nothing
    // In plain GL_COMPILE the context's current values must not change, so the list under
    // construction has its own in shadow_. color(), normal() and texCoord() make the same choice.
    const bool compileOnly = compiling_ && !compileAndExecute_ && executing_ == 0;
    const float* c = compileOnly ? shadow_.color : s_.color;
    const float* n = compileOnly ? shadow_.normal : s_.normal;
    const float* t = compileOnly ? shadow_.texCoord : s_.texCoord;
    // The attributes are copied as they stand now, so a colour set later in the block affects only
    // the vertices after it.
    block_.push_back(Vertex{{x, y, z, 1}, {n[0], n[1], n[2]}, {c[0], c[1], c[2], c[3]}, {t[0], t[1]}});
}

void Context::color(float r, float g, float b, float a)
{
    const bool compileOnly = compiling_ && !compileAndExecute_ && executing_ == 0;
    // Inside a block the colour is just noted and stored, since end() adds it to the list if
    // needed. Outside one it becomes a closure of its own, and in plain GL_COMPILE it goes to
    // shadow_ and stops there.
    if (inBegin_) blockSet_ |= colorSet;
    else if (compiledOnly([=, this] { color(r, g, b, a); })) {
        set4(shadow_.color, r, g, b, a);
        return;
    }
    set4(compileOnly ? shadow_.color : s_.color, r, g, b, a);
}

void Context::normal(float x, float y, float z)
{
    const bool compileOnly = compiling_ && !compileAndExecute_ && executing_ == 0;
    float* to = compileOnly ? shadow_.normal : s_.normal;
    // Same paths as in color(). The normal is kept at the length given; scaling it is left to the
    // shader, which is passed the GL_NORMALIZE flag.
    if (inBegin_) blockSet_ |= normalSet;
    else if (compiledOnly([=, this] { normal(x, y, z); })) to = shadow_.normal;
    to[0] = x;
    to[1] = y;
    to[2] = z;
}

void Context::texCoord(float s, float t)
{
    const bool compileOnly = compiling_ && !compileAndExecute_ && executing_ == 0;
    float* to = compileOnly ? shadow_.texCoord : s_.texCoord;
    // Marks the attribute as given by the block, so that drawList() reads it from the list's
    // buffer and end() restores the last value after the list has run.
    if (inBegin_) blockSet_ |= texCoordSet;
    else if (compiledOnly([=, this] { texCoord(s, t); })) to = shadow_.texCoord;
    to[0] = s;
    to[1] = t;
}

void Context::end()
{
    if (!inBegin_) {
        setError(GL_INVALID_OPERATION);
        return;
    }
    inBegin_ = false;
    // toPrimitives() appends, so the scratch vector is emptied first. Being a member, it keeps its
    // memory from block to block.
    scratch_.clear();
    toPrimitives(beginMode_, block_, scratch_);
    const unsigned kind = kindOf(beginMode_);
    if (compiling_ && executing_ == 0) {
        // The closures hold this plain pointer. It stays good after endList(), because moving the
        // unique_ptr into lists_ does not move the list itself.
        DisplayList* list = compiling_.get();
        // All blocks of a list share one vertex array, and first is where this one begins. If two
        // quads came first they take 12 vertices, so a following triangle gets first 12 and count
        // 3.
        const int first = static_cast<int>(list->vertices.size());
        const int count = static_cast<int>(scratch_.size());
        // The list must receive object-space vertices, so this copy is made before the transform
        // further down. drawList() applies the modelview in force when the list is called.
        list->vertices.insert(list->vertices.end(), scratch_.begin(), scratch_.end());
        // A copy for the closure: blockSet_ itself is cleared by the next begin().
        const unsigned baked = blockSet_;
        // A block with no complete primitive stores no draw, but the attributes it set are still
        // stored below.
        if (count > 0) list->ops.emplace_back([=, this] { drawList(list, kind, first, count, baked); });
        // What the block leaves current, for the calls after the list.
        Shadow last = shadow_;
        // In GL_COMPILE_AND_EXECUTE the calls inside the block wrote to s_ and not to shadow_, so
        // the last values are fetched from there.
        if (compileAndExecute_) {
            copy4(s_.color, last.color);
            std::memcpy(last.normal, s_.normal, sizeof last.normal);
            std::memcpy(last.texCoord, s_.texCoord, sizeof last.texCoord);
        }
        // Stored after the draw, so that running the list leaves these values current just as the
        // block itself would have.
        if (blockSet_ & colorSet)
            list->ops.emplace_back([this, c = last] { color(c.color[0], c.color[1], c.color[2], c.color[3]); });
        if (blockSet_ & normalSet)
            list->ops.emplace_back([this, c = last] { normal(c.normal[0], c.normal[1], c.normal[2]); });
        if (blockSet_ & texCoordSet)
            list->ops.emplace_back([this, c = last] { texCoord(c.texCoord[0], c.texCoord[1]); });
        // Plain GL_COMPILE draws nothing now; the other mode goes on and draws the block as if no
        // list were open.
        if (!compileAndExecute_) return;
    }
    // Into eye space: batches then span matrix changes.
    const Mat4& mv = stacks_[0].back();
    // Comes from a cache that matrixChanged() drops, so many small blocks under one matrix compute
    // it once.
    const auto& nm = modelViewNormals();
    for (Vertex& v : scratch_) {
        float p[4];
        float n[3];
        transformPoint(mv, v.position, p);
        transformNormal(nm, v.normal, n);
        std::memcpy(v.position, p, sizeof p);
        std::memcpy(v.normal, n, sizeof n);
    }
    submit(scratch_, kind);
}

// Adds primitives to the pending batch, first drawing the old batch if they do not fit it. This is
// where changes made by the state setters are noticed, so the setters need not flush.
void Context::submit(std::vector<Vertex>& primitives, unsigned kind)
{
    if (primitives.empty()) return;
    // The whole RenderState is compared byte by byte, so a field added to it separates batches
    // without further code. State kept outside it, such as texture filters, is not seen here and
    // needs a flush() where it changes. The modelview is outside too, which is harmless because
    // the vertices are already transformed.
    if (!pending_.empty() &&
        (kind != pendingKind_ || std::memcmp(&pendingState_, &s_.r, sizeof(RenderState)) != 0)) {
        flush();
    }
    if (pending_.empty()) {
        pendingKind_ = kind;
        // A copy, since the program may change s_.r before the batch is drawn.
        pendingState_ = s_.r;
    }
    pending_.insert(pending_.end(), primitives.begin(), primitives.end());
}

// Draws the pending batch with the state it was collected under, which may differ from the current
// state. With nothing pending it does nothing, so callers need not check.
void Context::flush()
{
    if (pending_.empty()) return;
    apply(pendingState_);
    // The vertices were moved to eye space in end(), so applying the modelview here would
    // transform them twice.
    setModelView(identity());
    const size_t bytes = pending_.size() * sizeof(Vertex);
    glBindVertexArray(streamArray_);
    // endList() may have left a list's buffer bound. The array buffer binding is not part of the
    // vertex array, so binding streamArray_ does not bring it back.
    glBindBuffer(GL_ARRAY_BUFFER, streamBuffer_);
    if (streamOffset_ + bytes > streamCapacity_) {
        // A fresh store: ES need not wait for the draws still reading the old.
        streamCapacity_ = std::max({streamCapacity_, 2 * bytes, size_t{1} << 20});
        // Cut down to whole vertices. If a Vertex is its 13 floats, or 52 bytes, 1048576 becomes
        // 1048528. The batch still fits, since twice its size was asked for.
        streamCapacity_ -= streamCapacity_ % sizeof(Vertex);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(streamCapacity_), nullptr, GL_STREAM_DRAW);
        streamOffset_ = 0;
    }
    // Written behind the data of earlier draws, so nothing ES may still be reading is overwritten.
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(streamOffset_), static_cast<GLsizeiptr>(bytes),
                    pending_.data());
    // The offset grows by whole vertices, so the division is exact: after a first batch of 6
    // vertices the next starts at index 6.
    glDrawArrays(pendingKind_, static_cast<GLint>(streamOffset_ / sizeof(Vertex)),
                 static_cast<GLsizei>(pending_.size()));
    streamOffset_ += bytes;
    ++draws_;
    vertices_ += static_cast<long>(pending_.size());
    pending_.clear();
}

// Draws one block of a display list from the list's own buffer. Unlike a batch it uses the state
// and matrices of the moment of the call, as a list does in GL.
void Context::drawList(DisplayList* list, unsigned kind, int first, int count, unsigned baked)
{
    // Earlier primitives must reach the framebuffer before this draw, or blending and equal depths
    // would come out in the wrong order.
    flush();
    apply(s_.r);
    // List vertices are in object space, so here the shader gets the real modelview, not the
    // identity of flush().
    setModelView(stacks_[0].back());
    glBindVertexArray(list->vertexArray);
    // Attributes the list's block did not give come from the current values.
    if (!(baked & colorSet)) {
        // With the array off, ES uses one constant value for all vertices, here the current
        // colour.
        glDisableVertexAttribArray(colorAttribute);
        glVertexAttrib4fv(colorAttribute, s_.color);
    }
    if (!(baked & normalSet)) {
        glDisableVertexAttribArray(normalAttribute);
        glVertexAttrib3fv(normalAttribute, s_.normal);
    }
    if (!(baked & texCoordSet)) {
        glDisableVertexAttribArray(texCoordAttribute);
        glVertexAttrib2fv(texCoordAttribute, s_.texCoord);
    }
    glDrawArrays(kind, first, count);
    // The on and off flags belong to the list's vertex array, which its other blocks share. Left
    // off, a later block would lose the attributes stored in the buffer.
    for (unsigned a : {colorAttribute, normalAttribute, texCoordAttribute}) glEnableVertexAttribArray(a);
    ++draws_;
    vertices_ += count;
}

// Uploads the modelview and the normal matrix made from it together, so the two cannot disagree.
// flush() asks for the identity each time, so runs of batches pass the early return.
void Context::setModelView(const Mat4& m)
{
    if (uploadedModelViewValid_ && uploadedModelView_ == m) return;
    uploadedModelView_ = m;
    uploadedModelViewValid_ = true;
    glUniformMatrix4fv(uniforms_[uModelView], 1, GL_FALSE, m.data());
    const std::array<float, 9> n = normalMatrix(m);
    glUniformMatrix3fv(uniforms_[uNormalMatrix], 1, GL_FALSE, n.data());
}

// Tells whether the texture can be sampled with its filter, judged from what uploadLevel() and
// copyTexImage2D() recorded.
bool Context::textureComplete(unsigned name) const
{
    const auto found = textures_.find(name);
    if (found == textures_.end()) return false;
    const TextureInfo& t = found->second;
    // Bit 0 stands for level 0, which is needed whatever the filter is.
    if (!(t.levels & 1) || t.width[0] <= 0 || t.height[0] <= 0) return false;
    // These two filters read level 0 only; the mipmap filters need the full chain checked below.
    if (t.minFilter == GL_NEAREST || t.minFilter == GL_LINEAR) return true;
    int w = t.width[0], h = t.height[0];
    // Each level must be there at half the size above, rounded down but at least 1: an 8 x 2
    // texture needs 4 x 1, 2 x 1 and 1 x 1. A 1 x 1 texture has no further levels and passes at
    // once.
    for (int level = 1; w > 1 || h > 1; ++level) {
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
        // The level test comes first because only 16 levels are recorded, and it keeps the shift
        // and the array reads within them.
        if (level >= 16 || !(t.levels & (1u << level)) || t.width[level] != w || t.height[level] != h) return false;
    }
    return true;
}

// esTexture_ is what ES has bound, while s_.r.texture is what the program asked for; they may
// differ until something is drawn or a texture is changed. Until the first apply() the remembered
// name is not relied on and the bind is made regardless.
void Context::bindEsTexture(unsigned name)
{
    if (esTexture_ == name && esValid_) return;
    glBindTexture(GL_TEXTURE_2D, name);
    esTexture_ = name;
}

// Brings ES to the state r: fixed state through its own calls, the rest as uniforms. Only
// differences from es_ are sent, so ES calls made elsewhere that change this state would leave es_
// wrong.
void Context::apply(const RenderState& r)
{
    // On the first call es_ says nothing about ES yet, so everything is sent.
    const bool all = !esValid_;
    RenderState& e = es_;
    if (all || e.blend != r.blend) setEsEnabled(GL_BLEND, r.blend);
    if (all || e.blendSrc != r.blendSrc || e.blendDst != r.blendDst) glBlendFunc(r.blendSrc, r.blendDst);
    if (all || e.depthTest != r.depthTest) setEsEnabled(GL_DEPTH_TEST, r.depthTest);
    if (all || e.depthFunc != r.depthFunc) glDepthFunc(r.depthFunc);
    if (all || e.depthMask != r.depthMask) glDepthMask(r.depthMask ? GL_TRUE : GL_FALSE);
    if (all || e.cullFace != r.cullFace) setEsEnabled(GL_CULL_FACE, r.cullFace);
    if (all || std::memcmp(e.viewport, r.viewport, sizeof r.viewport) != 0)
        glViewport(r.viewport[0], r.viewport[1], r.viewport[2], r.viewport[3]);
    // Must come before esValid_ is set, as that flag is what forces the first bind.
    bindEsTexture(r.texture);
    e = r;
    esValid_ = true;

    // Texturing is on only with a complete texture bound, as in GL 1.1.
    const bool texturing = r.texture2D && textureComplete(r.texture);
    // texturing is compared separately because a texture can become complete, by a new level or
    // another filter, without a change in r.
    if (uploadedValid_ && uploadedTexturing_ == texturing && std::memcmp(&uploaded_, &r, sizeof r) == 0) return;
    uploadUniforms(r, texturing);
}

// Sends the whole set of shader inputs at once and remembers it, so apply() can tell when nothing
// has to be sent.
void Context::uploadUniforms(const RenderState& r, bool texturing)
{
    glUniformMatrix4fv(uniforms_[uProjection], 1, GL_FALSE, r.projection);
    glUniformMatrix4fv(uniforms_[uTextureMatrix], 1, GL_FALSE, r.textureMatrix);
    glUniform1i(uniforms_[uLighting], r.lighting);
    glUniform1i(uniforms_[uLightMask], r.lightMask);
    glUniform1i(uniforms_[uTwoSide], r.twoSide);
    glUniform1i(uniforms_[uNormalize], r.normalize);
    glUniform4fv(uniforms_[uSceneAmbient], 1, r.sceneAmbient);
    // The uniforms are arrays by property, while the state is kept by light, so the values are
    // regrouped: light 2's colour lands at elements 8 to 11.
    float ambient[32], diffuse[32], specular[32], position[32];
    for (int i = 0; i < 8; ++i) {
        copy4(r.lights[i].ambient, ambient + 4 * i);
        copy4(r.lights[i].diffuse, diffuse + 4 * i);
        copy4(r.lights[i].specular, specular + 4 * i);
        copy4(r.lights[i].position, position + 4 * i);
    }
    glUniform4fv(uniforms_[uLightAmbient], 8, ambient);
    glUniform4fv(uniforms_[uLightDiffuse], 8, diffuse);
    glUniform4fv(uniforms_[uLightSpecular], 8, specular);
    glUniform4fv(uniforms_[uLightPosition], 8, position);
    float mAmbient[8], mDiffuse[8], mSpecular[8], mEmission[8], shininess[2];
    for (int side = 0; side < 2; ++side) {
        const MaterialState& m = r.materials[side];
        copy4(m.ambient, mAmbient + 4 * side);
        copy4(m.diffuse, mDiffuse + 4 * side);
        copy4(m.specular, mSpecular + 4 * side);
        copy4(m.emission, mEmission + 4 * side);
        shininess[side] = m.shininess;
    }
    glUniform4fv(uniforms_[uMaterialAmbient], 2, mAmbient);
    glUniform4fv(uniforms_[uMaterialDiffuse], 2, mDiffuse);
    glUniform4fv(uniforms_[uMaterialSpecular], 2, mSpecular);
    glUniform4fv(uniforms_[uMaterialEmission], 2, mEmission);
    glUniform1fv(uniforms_[uMaterialShininess], 2, shininess);
    // Texture coordinates are generated only when that is enabled and the mode is GL_SPHERE_MAP.
    // With the initial GL_EYE_LINEAR the flag stays 0 even if generation is enabled.
    glUniform1i(uniforms_[uSphereS], r.texGenS && r.texGenModeS == GL_SPHERE_MAP);
    glUniform1i(uniforms_[uSphereT], r.texGenT && r.texGenModeT == GL_SPHERE_MAP);
    glUniform1i(uniforms_[uTexturing], texturing);
    // 0 is GL_MODULATE, 1 is GL_REPLACE with a texture that has alpha, and 2 is GL_REPLACE with an
    // RGB texture. The last is kept apart because GL then replaces the colour but keeps the
    // fragment's own alpha.
    int env = 0;
    if (r.texEnvMode == GL_REPLACE) {
        const auto found = textures_.find(r.texture);
        env = found != textures_.end() && found->second.components == 3 ? 2 : 1;
    }
    glUniform1i(uniforms_[uTexEnv], env);
    uploaded_ = r;
    uploadedTexturing_ = texturing;
    uploadedValid_ = true;
}

// ---- matrices ----

int Context::stackIndex() const
{
    // The result indexes both stacks_ and maxStackDepth, so the order must match in all three
    // places.
    if (s_.matrixMode == GL_PROJECTION) return 1;
    if (s_.matrixMode == GL_TEXTURE) return 2;
    return 0;
}

// Computes the normal matrix on first use after a modelview change; inverting for each block would
// repeat the same work.
const std::array<float, 9>& Context::modelViewNormals()
{
    if (!normalsValid_) {
        normals_ = normalMatrix(stacks_[0].back());
        normalsValid_ = true;
    }
    return normals_;
}

// Has to follow each change to the top of a stack. The projection and texture matrices are copied
// into the render state, where submit() sees them and starts a new batch; a modelview change only
// drops the cached normal matrix.
void Context::matrixChanged()
{
    const int i = stackIndex();
    if (i == 0) normalsValid_ = false;
    if (i == 1) std::memcpy(s_.r.projection, stacks_[1].back().data(), sizeof s_.r.projection);
    if (i == 2) std::memcpy(s_.r.textureMatrix, stacks_[2].back().data(), sizeof s_.r.textureMatrix);
}

void Context::matrixMode(unsigned mode)
{
    // The pattern of most setters here: refuse inside a block, store in an open list, and only
    // then check the arguments and change s_.
    if (refuseInsideBegin() || compiledOnly([=, this] { matrixMode(mode); })) return;
    if (mode != GL_MODELVIEW && mode != GL_PROJECTION && mode != GL_TEXTURE) {
        setError(GL_INVALID_ENUM);
        return;
    }
    s_.matrixMode = mode;
}

void Context::loadMatrix(const Mat4& m)
{
    if (refuseInsideBegin() || compiledOnly([=, this] { loadMatrix(m); })) return;
    currentMatrix() = m;
    matrixChanged();
}

void Context::multMatrix(const Mat4& m)
{
    if (refuseInsideBegin() || compiledOnly([=, this] { multMatrix(m); })) return;
    // The new matrix goes on the right, so it acts on the vertices before those already there, as
    // with glMultMatrix.
    currentMatrix() = multiply(currentMatrix(), m);
    matrixChanged();
}

void Context::pushMatrix()
{
    if (refuseInsideBegin() || compiledOnly([this] { pushMatrix(); })) return;
    auto& stack = stacks_[stackIndex()];
    // On a full stack only the error is set and the matrices stay as they were.
    if (stack.size() >= maxStackDepth[stackIndex()]) {
        setError(GL_STACK_OVERFLOW);
        return;
    }
    // The new top equals the old one, so matrixChanged() is not needed, unlike after a pop.
    stack.push_back(stack.back());
}

void Context::popMatrix()
{
    if (refuseInsideBegin() || compiledOnly([this] { popMatrix(); })) return;
    auto& stack = stacks_[stackIndex()];
    if (stack.size() <= 1) {
        setError(GL_STACK_UNDERFLOW);
        return;
    }
    stack.pop_back();
    matrixChanged();
}

// ---- display lists ----

unsigned Context::genLists(int range)
{
    if (refuseInsideBegin()) return 0;
    if (range < 0) {
        setError(GL_INVALID_VALUE);
        return 0;
    }
    if (range == 0) return 0;
    // Starts one past the highest name in use, so the whole range is free. With lists 1, 2 and 7
    // present, a request for 3 returns 8 and reserves 8, 9 and 10; gaps are not searched.
    const unsigned base = lists_.empty() ? 1 : lists_.rbegin()->first + 1;
    // Empty lists take the names, so a second call does not hand them out again.
    for (int i = 0; i < range; ++i) lists_[base + static_cast<unsigned>(i)] = std::make_unique<DisplayList>();
    return base;
}

void Context::newList(unsigned list, unsigned mode)
{
    if (refuseInsideBegin()) return;
    if (list == 0) {
        setError(GL_INVALID_VALUE);
        return;
    }
    if (mode != GL_COMPILE && mode != GL_COMPILE_AND_EXECUTE) {
        setError(GL_INVALID_ENUM);
        return;
    }
    if (compiling_) {
        setError(GL_INVALID_OPERATION);
        return;
    }
    // The list is built on the side. An existing list of this name can still be called until
    // endList() replaces it.
    compiling_ = std::make_unique<DisplayList>();
    compilingName_ = list;
    compileAndExecute_ = mode == GL_COMPILE_AND_EXECUTE;
    // The list starts from the current attributes, and in plain GL_COMPILE its own calls then
    // change only this copy.
    copy4(s_.color, shadow_.color);
    std::memcpy(shadow_.normal, s_.normal, sizeof shadow_.normal);
    std::memcpy(shadow_.texCoord, s_.texCoord, sizeof shadow_.texCoord);
}

// Finishes the list: its vertices move into an ES buffer and it takes its place under its name.
void Context::endList()
{
    if (refuseInsideBegin()) return;
    if (!compiling_) {
        setError(GL_INVALID_OPERATION);
        return;
    }
    DisplayList& list = *compiling_;
    // A list that only changes state needs no buffer or vertex array.
    if (!list.vertices.empty()) {
        glGenVertexArrays(1, &list.vertexArray);
        glGenBuffers(1, &list.buffer);
        glBindVertexArray(list.vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, list.buffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(Vertex)),
                     list.vertices.data(), GL_STATIC_DRAW);
        setUpAttributes();
        // clear() would keep the memory; swapping with an empty vector gives it back, now that ES
        // has the data.
        std::vector<Vertex>().swap(list.vertices);
    }
    // The old list under this name goes first, so that its buffer and vertex array are deleted and
    // not just forgotten.
    deleteLists(compilingName_, 1);
    lists_[compilingName_] = std::move(compiling_);
    compilingName_ = 0;
    compileAndExecute_ = false;
}

void Context::callList(unsigned list)
{
    if (refuseInsideBegin() || compiledOnly([=, this] { callList(list); })) return;
    if (executing_ >= maxListNesting) return;
    // Calling a name without a list does nothing and sets no error, as in GL.
    const auto found = lists_.find(list);
    if (found == lists_.end()) return;
    // The pointer stays good while the list runs: deleteLists() and endList() are not stored in
    // lists, so a running list cannot remove itself.
    DisplayList* l = found->second.get();
    // While this is above 0, compiledOnly() stores nothing. A list opened with
    // GL_COMPILE_AND_EXECUTE thus keeps the one call and not the contents of the list called.
    ++executing_;
    for (size_t i = 0; i < l->ops.size(); ++i) l->ops[i]();
    --executing_;
}

void Context::deleteLists(unsigned list, int range)
{
    if (refuseInsideBegin()) return;
    if (range < 0) {
        setError(GL_INVALID_VALUE);
        return;
    }
    for (unsigned name = list; name < list + static_cast<unsigned>(range); ++name) {
        const auto found = lists_.find(name);
        // Names without a list are passed over without an error, so a range may have holes.
        // endList() relies on this for a name used for the first time.
        if (found == lists_.end()) continue;
        glDeleteBuffers(1, &found->second->buffer);
        glDeleteVertexArrays(1, &found->second->vertexArray);
        lists_.erase(found);
    }
}

// ---- fixed-function state ----

void Context::setEnabled(unsigned cap, bool on)
{
    if (refuseInsideBegin() || compiledOnly([=, this] { setEnabled(cap, on); })) return;
    RenderState& r = s_.r;
    const int32_t v = on ? 1 : 0;
    // The eight light enums are consecutive, so each maps to a bit of lightMask: GL_LIGHT2 gives
    // bit 2, the value 4.
    if (cap >= GL_LIGHT0 && cap < GL_LIGHT0 + 8) {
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
    default: setError(GL_INVALID_ENUM); break;
    }
}

// Answers from the program's state and not from ES, which may lag behind until the next draw.
// Queries run at once, even while a list is compiled.
bool Context::isEnabled(unsigned cap)
{
    if (refuseInsideBegin()) return false;
    const RenderState& r = s_.r;
    if (cap >= GL_LIGHT0 && cap < GL_LIGHT0 + 8) return (r.lightMask >> (cap - GL_LIGHT0)) & 1;
    switch (cap) {
    case GL_LIGHTING: return r.lighting;
    case GL_NORMALIZE: return r.normalize;
    case GL_TEXTURE_2D: return r.texture2D;
    case GL_TEXTURE_GEN_S: return r.texGenS;
    case GL_TEXTURE_GEN_T: return r.texGenT;
    case GL_BLEND: return r.blend;
    case GL_DEPTH_TEST: return r.depthTest;
    case GL_CULL_FACE: return r.cullFace;
    default: setError(GL_INVALID_ENUM); return false;
    }
}

void Context::light(unsigned light, unsigned pname, const float* params)
{
    if (refuseInsideBegin()) return;
    // The values are copied before anything else, because the caller's array may be gone by the
    // time a compiled list runs.
    std::array<float, 4> p{};
    // Only these four are known to point at four floats; for another pname nothing is read through
    // params.
    const bool four = pname == GL_AMBIENT || pname == GL_DIFFUSE || pname == GL_SPECULAR || pname == GL_POSITION;
    if (four) std::memcpy(p.data(), params, sizeof(float) * 4);
    if (compiledOnly([=, this] { this->light(light, pname, p.data()); })) return;
    if (light < GL_LIGHT0 || light >= GL_LIGHT0 + 8 || !four) {
        setError(GL_INVALID_ENUM);
        return;
    }
    LightState& l = s_.r.lights[light - GL_LIGHT0];
    if (pname == GL_AMBIENT) copy4(p.data(), l.ambient);
    if (pname == GL_DIFFUSE) copy4(p.data(), l.diffuse);
    if (pname == GL_SPECULAR) copy4(p.data(), l.specular);
    // The position is kept in eye space, through the modelview of this call.
    if (pname == GL_POSITION) transformPoint(stacks_[0].back(), p.data(), l.position);
}

void Context::lightModel(unsigned pname, int param)
{
    if (refuseInsideBegin() || compiledOnly([=, this] { lightModel(pname, param); })) return;
    if (pname != GL_LIGHT_MODEL_TWO_SIDE) {
        setError(GL_INVALID_ENUM);
        return;
    }
    // Normalised to 0 or 1, so two different non-zero values do not look like different states to
    // submit().
    s_.r.twoSide = param != 0;
}

void Context::material(unsigned face, unsigned pname, const float* params)
{
    // GL allows this call between glBegin and glEnd, so refuseInsideBegin() is not used.
    std::array<float, 4> p{};
    const bool one = pname == GL_SHININESS;
    // Shininess may point at a single float, so reading four could run past the caller's data.
    std::memcpy(p.data(), params, sizeof(float) * (one ? 1 : 4));
    if (!inBegin_ && compiledOnly([=, this] { material(face, pname, p.data()); })) return;
    if (face != GL_FRONT && face != GL_BACK && face != GL_FRONT_AND_BACK) {
        setError(GL_INVALID_ENUM);
        return;
    }
    if (one && (p[0] < 0 || p[0] > 128)) {
        setError(GL_INVALID_VALUE);
        return;
    }
    for (int side = 0; side < 2; ++side) {
        // Side 0 is the front and side 1 the back; GL_FRONT_AND_BACK skips neither.
        if ((side == 0 && face == GL_BACK) || (side == 1 && face == GL_FRONT)) continue;
        MaterialState& m = s_.r.materials[side];
        switch (pname) {
        case GL_AMBIENT: copy4(p.data(), m.ambient); break;
        case GL_DIFFUSE: copy4(p.data(), m.diffuse); break;
        case GL_SPECULAR: copy4(p.data(), m.specular); break;
        case GL_EMISSION: copy4(p.data(), m.emission); break;
        case GL_SHININESS: m.shininess = p[0]; break;
        case GL_AMBIENT_AND_DIFFUSE:
            copy4(p.data(), m.ambient);
            copy4(p.data(), m.diffuse);
            break;
        // An unknown pname is met on the first side handled, before any value is written, so the
        // materials stay unchanged.
        default: setError(GL_INVALID_ENUM); return;
        }
    }
}

void Context::texGen(unsigned coord, unsigned pname, int param)
{
    if (refuseInsideBegin() || compiledOnly([=, this] { texGen(coord, pname, param); })) return;
    // Sphere mapping is the one generation mode the layer offers; others are refused here and do
    // not reach the shader.
    if ((coord != GL_S && coord != GL_T) || pname != GL_TEXTURE_GEN_MODE ||
        static_cast<unsigned>(param) != GL_SPHERE_MAP) {
        setError(GL_INVALID_ENUM);
        return;
    }
    (coord == GL_S ? s_.r.texGenModeS : s_.r.texGenModeT) = static_cast<unsigned>(param);
}

void Context::texEnv(unsigned target, unsigned pname, int param)
{
    if (refuseInsideBegin() || compiledOnly([=, this] { texEnv(target, pname, param); })) return;
    const auto mode = static_cast<unsigned>(param);
    // Only the two modes that uploadUniforms() has codes for are let through.
    if (target != GL_TEXTURE_ENV || pname != GL_TEXTURE_ENV_MODE || (mode != GL_MODULATE && mode != GL_REPLACE)) {
        setError(GL_INVALID_ENUM);
        return;
    }
    s_.r.texEnvMode = mode;
}

void Context::shadeModel(unsigned mode)
{
    if (refuseInsideBegin() || compiledOnly([=, this] { shadeModel(mode); })) return;
    // Flat shading is refused, since only smooth interpolation is offered.
    if (mode != GL_SMOOTH) {
        setError(GL_INVALID_ENUM);
        return;
    }
    s_.shadeModel = mode;
}

void Context::hint(unsigned target, unsigned mode)
{
    if (refuseInsideBegin() || compiledOnly([=, this] { hint(target, mode); })) return;
    // Hints ask for nothing a drawing must show; the layer keeps them only.
    const bool known = target >= GL_PERSPECTIVE_CORRECTION_HINT && target <= GL_PERSPECTIVE_CORRECTION_HINT + 4;
    // The five hint targets GL 1.1 defines are consecutive, starting with perspective correction.
    // All are accepted, but only that first one is remembered.
    if (!known || (mode != GL_DONT_CARE && mode != GL_FASTEST && mode != GL_NICEST)) {
        setError(GL_INVALID_ENUM);
        return;
    }
    if (target == GL_PERSPECTIVE_CORRECTION_HINT) s_.perspectiveHint = mode;
}

void Context::blendFunc(unsigned src, unsigned dst)
{
    if (refuseInsideBegin() || compiledOnly([=, this] { blendFunc(src, dst); })) return;
    // Both factors are checked before either is stored, so a bad one leaves the old pair in place.
    if (!isBlendFactor(src, true) || !isBlendFactor(dst, false)) {
        setError(GL_INVALID_ENUM);
        return;
    }
    s_.r.blendSrc = src;
    s_.r.blendDst = dst;
}

void Context::depthFunc(unsigned func)
{
    if (refuseInsideBegin() || compiledOnly([=, this] { depthFunc(func); })) return;
    // The eight comparison functions run without gaps from GL_NEVER to GL_ALWAYS.
    if (func < GL_NEVER || func > GL_ALWAYS) {
        setError(GL_INVALID_ENUM);
        return;
    }
    s_.r.depthFunc = func;
}

void Context::depthMask(bool flag)
{
    if (refuseInsideBegin() || compiledOnly([=, this] { depthMask(flag); })) return;
    s_.r.depthMask = flag;
}

void Context::clearColor(float r, float g, float b, float a)
{
    if (refuseInsideBegin() || compiledOnly([=, this] { clearColor(r, g, b, a); })) return;
    // Clamped when set, so a query gives the value back clamped too, as GL 1.1 does: 1.5 reads as
    // 1.
    set4(s_.clearColor, std::clamp(r, 0.0f, 1.0f), std::clamp(g, 0.0f, 1.0f), std::clamp(b, 0.0f, 1.0f),
         std::clamp(a, 0.0f, 1.0f));
}

void Context::clearDepth(double depth)
{
    if (refuseInsideBegin() || compiledOnly([=, this] { clearDepth(depth); })) return;
    s_.clearDepth = std::clamp(depth, 0.0, 1.0);
}

void Context::clearStencil(int s)
{
    if (refuseInsideBegin() || compiledOnly([=, this] { clearStencil(s); })) return;
    s_.clearStencil = s;
}

void Context::clear(unsigned mask)
{
    if (refuseInsideBegin() || compiledOnly([=, this] { clear(mask); })) return;
    const unsigned known = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    if (mask & ~known) {
        setError(GL_INVALID_VALUE);
        return;
    }
    // The primitives submitted before the clear must be drawn first, or they would appear on top
    // of the cleared image.
    flush();
    // The clear obeys the depth mask, so ES needs the current state here, not that of the batch
    // just drawn.
    apply(s_.r);
    glClearColor(s_.clearColor[0], s_.clearColor[1], s_.clearColor[2], s_.clearColor[3]);
    glClearDepthf(static_cast<float>(s_.clearDepth));
    glClearStencil(s_.clearStencil);
    glClear(mask);
}

void Context::viewport(int x, int y, int width, int height)
{
    if (refuseInsideBegin() || compiledOnly([=, this] { viewport(x, y, width, height); })) return;
    if (width < 0 || height < 0) {
        setError(GL_INVALID_VALUE);
        return;
    }
    const int32_t v[4] = {x, y, width, height};
    // Being part of the render state, a new viewport starts a new batch, and primitives already
    // pending are drawn with the old one.
    std::memcpy(s_.r.viewport, v, sizeof v);
}

// ---- attribute stacks ----

void Context::pushAttrib(unsigned mask)
{
    if (refuseInsideBegin() || compiledOnly([=, this] { pushAttrib(mask); })) return;
    if (attribStack_.size() >= maxAttribDepth) {
        setError(GL_STACK_OVERFLOW);
        return;
    }
    // The whole state is saved whatever the mask says; popAttrib() uses the mask to pick the
    // fields to restore.
    attribStack_.emplace_back(mask, s_);
}

void Context::popAttrib()
{
    if (refuseInsideBegin() || compiledOnly([this] { popAttrib(); })) return;
    if (attribStack_.empty()) {
        setError(GL_STACK_UNDERFLOW);
        return;
    }
    // Copied out and not referenced, because the pop on the next line destroys the entry.
    const auto [mask, o] = attribStack_.back();
    attribStack_.pop_back();
    // Only s_ is written. ES follows at the next draw, and a pending batch keeps its own copy of
    // the state.
    RenderState& r = s_.r;
    const RenderState& q = o.r;
    if (mask & GL_CURRENT_BIT) {
        copy4(o.color, s_.color);
        std::memcpy(s_.normal, o.normal, sizeof s_.normal);
        std::memcpy(s_.texCoord, o.texCoord, sizeof s_.texCoord);
    }
    // Some switches belong to more than one GL group, so they appear under each: the light
    // switches here, and further down blend, depthTest, cullFace, normalize and the texture flags.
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
        s_.shadeModel = o.shadeModel;
    }
    if (mask & GL_COLOR_BUFFER_BIT) {
        r.blend = q.blend;
        r.blendSrc = q.blendSrc;
        r.blendDst = q.blendDst;
        copy4(o.clearColor, s_.clearColor);
    }
    if (mask & GL_DEPTH_BUFFER_BIT) {
        r.depthTest = q.depthTest;
        r.depthFunc = q.depthFunc;
        r.depthMask = q.depthMask;
        s_.clearDepth = o.clearDepth;
    }
    // This restores the matrix mode but not the matrices, which have their own stacks.
    if (mask & GL_TRANSFORM_BIT) {
        s_.matrixMode = o.matrixMode;
        r.normalize = q.normalize;
    }
    if (mask & GL_TEXTURE_BIT) {
        r.texture2D = q.texture2D;
        r.texGenS = q.texGenS;
        r.texGenT = q.texGenT;
        r.texGenModeS = q.texGenModeS;
        r.texGenModeT = q.texGenModeT;
        r.texEnvMode = q.texEnvMode;
        // The texture may have been deleted since the push; the default texture is bound then, not
        // a dead name.
        r.texture = textures_.count(q.texture) ? q.texture : 0;
    }
    if (mask & GL_VIEWPORT_BIT) std::memcpy(r.viewport, q.viewport, sizeof r.viewport);
    if (mask & GL_POLYGON_BIT) r.cullFace = q.cullFace;
    if (mask & GL_HINT_BIT) s_.perspectiveHint = o.perspectiveHint;
    if (mask & GL_STENCIL_BUFFER_BIT) s_.clearStencil = o.clearStencil;
}

void Context::pushClientAttrib(unsigned mask)
{
    if (refuseInsideBegin()) return;
    if (clientStack_.size() >= maxAttribDepth) {
        setError(GL_STACK_OVERFLOW);
        return;
    }
    // Client state belongs to the caller's side, so these two methods act at once and are not
    // stored in lists, as in GL.
    clientStack_.emplace_back(mask, pixels_);
}

void Context::popClientAttrib()
{
    if (refuseInsideBegin()) return;
    if (clientStack_.empty()) {
        setError(GL_STACK_UNDERFLOW);
        return;
    }
    // The entry is removed even if its mask did not include the pixel modes, so pushes and pops
    // stay paired.
    if (clientStack_.back().first & GL_CLIENT_PIXEL_STORE_BIT) pixels_ = clientStack_.back().second;
    clientStack_.pop_back();
}

void Context::pixelStore(unsigned pname, int param)
{
    if (refuseInsideBegin()) return;
    int32_t* field = nullptr;
    // The six enums of each direction are consecutive and serve as indices: 0 swap bytes, 1 bit
    // order, 2 row length, 3 skipped rows, 4 skipped pixels, 5 alignment. unpackImage() and
    // readPixels() use the numbers directly.
    if (pname >= GL_UNPACK_SWAP_BYTES && pname <= GL_UNPACK_ALIGNMENT) field = &pixels_.unpack[pname - GL_UNPACK_SWAP_BYTES];
    if (pname >= GL_PACK_SWAP_BYTES && pname <= GL_PACK_ALIGNMENT) field = &pixels_.pack[pname - GL_PACK_SWAP_BYTES];
    if (field == nullptr) {
        setError(GL_INVALID_ENUM);
        return;
    }
    const bool alignment = pname == GL_UNPACK_ALIGNMENT || pname == GL_PACK_ALIGNMENT;
    const bool flag = pname == GL_UNPACK_SWAP_BYTES || pname == GL_UNPACK_LSB_FIRST || pname == GL_PACK_SWAP_BYTES ||
                      pname == GL_PACK_LSB_FIRST;
    // An alignment of 0 would lead to a division by zero in the stride, and a negative skip to an
    // address before the caller's pixels; both are stopped here. Flags take any value.
    if ((alignment && param != 1 && param != 2 && param != 4 && param != 8) || (!flag && param < 0)) {
        setError(GL_INVALID_VALUE);
        return;
    }
    *field = flag ? (param != 0) : param;
}

// ---- textures ----

int Context::componentsOf(int internalFormat) const
{
    // GL 1.1 also allows the plain numbers 3 and 4 as internal formats. 0 means unsupported, which
    // callers turn into an error.
    switch (internalFormat) {
    case 3:
    case GL_RGB:
    case GL_RGB8: return 3;
    case 4:
    case GL_RGBA:
    case GL_RGBA8: return 4;
    default: return 0;
    }
}

int Context::componentsOfFormat(unsigned format) const
{
    if (format == GL_RGB) return 3;
    if (format == GL_RGBA) return 4;
    return 0;
}

void Context::genTextures(int n, unsigned* names)
{
    if (refuseInsideBegin()) return;
    if (n < 0) {
        setError(GL_INVALID_VALUE);
        return;
    }
    // The names come from ES, so they can be used there unchanged. A record in textures_ is made
    // only when a name is first bound.
    glGenTextures(n, names);
}

void Context::deleteTextures(int n, const unsigned* names)
{
    if (refuseInsideBegin()) return;
    if (n < 0) {
        setError(GL_INVALID_VALUE);
        return;
    }
    // Pending draws may still sample one of these textures, so they go out first.
    flush();
    for (int i = 0; i < n; ++i) {
        const unsigned name = names[i];
        if (name == 0) continue;
        // The record is dropped because ES may hand the name out again, and the new texture must
        // not inherit old levels.
        textures_.erase(name);
        if (s_.r.texture == name) s_.r.texture = 0;
        // ES itself goes back to texture 0 when the bound texture is deleted; the remembered
        // binding has to follow.
        if (esTexture_ == name) esTexture_ = 0;
    }
    glDeleteTextures(n, names);
}

void Context::bindTexture(unsigned target, unsigned name)
{
    if (refuseInsideBegin() || compiledOnly([=, this] { bindTexture(target, name); })) return;
    if (target != GL_TEXTURE_2D) {
        setError(GL_INVALID_ENUM);
        return;
    }
    // Makes a record for a new name and leaves an existing one, with its levels and filter, alone.
    textures_.try_emplace(name);
    // No ES call is made yet: bindEsTexture() does it at the next draw or texture change, so
    // repeated binds cost little.
    s_.r.texture = name;
}

void Context::texParameter(unsigned target, unsigned pname, int param)
{
    if (refuseInsideBegin() || compiledOnly([=, this] { texParameter(target, pname, param); })) return;
    auto value = static_cast<unsigned>(param);
    bool valid = false;
    switch (pname) {
    case GL_TEXTURE_MIN_FILTER:
        // The four mipmap filters are consecutive enums, so a range test covers them.
        valid = value == GL_NEAREST || value == GL_LINEAR || (value >= GL_NEAREST_MIPMAP_NEAREST && value <= GL_LINEAR_MIPMAP_LINEAR);
        break;
    case GL_TEXTURE_MAG_FILTER: valid = value == GL_NEAREST || value == GL_LINEAR; break;
    case GL_TEXTURE_WRAP_S:
    case GL_TEXTURE_WRAP_T:
        valid = value == GL_REPEAT || value == GL_CLAMP || value == GL_CLAMP_TO_EDGE;
        // ES has no border to clamp towards: the edge stands in for it.
        if (value == GL_CLAMP) value = GL_CLAMP_TO_EDGE;
        break;
    default: break;
    }
    if (target != GL_TEXTURE_2D || !valid) {
        setError(GL_INVALID_ENUM);
        return;
    }
    // Filters and wrap modes are stored in the texture and not in the render state, so submit()
    // would miss the change; what is pending must be drawn with the old values.
    flush();
    bindEsTexture(s_.r.texture);
    glTexParameteri(GL_TEXTURE_2D, pname, static_cast<GLint>(value));
    // Kept because textureComplete() needs it to decide whether the smaller levels matter.
    if (pname == GL_TEXTURE_MIN_FILTER) textures_[s_.r.texture].minFilter = value;
}

// Client pixels as the unpack modes describe them, as tightly packed rows.
// Swapped bytes and bit order have nothing to change in bytes of colour.
std::vector<uint8_t> Context::unpackImage(int width, int height, unsigned format, const void* pixels) const
{
    const size_t k = static_cast<size_t>(componentsOfFormat(format));
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    std::vector<uint8_t> tight(w * h * k);
    // An empty result stands for null pixels, and the callers hand it on to ES as a null pointer.
    if (pixels == nullptr) return {};
    // A row length of 0 means that rows are as long as the image is wide. A larger one picks a
    // part out of a wider picture.
    const size_t rowLength = pixels_.unpack[2] > 0 ? static_cast<size_t>(pixels_.unpack[2]) : w;
    const size_t alignment = static_cast<size_t>(pixels_.unpack[5]);
    // The row size is rounded up to the alignment: 5 RGB pixels are 15 bytes, which at alignment 4
    // become 16.
    const size_t stride = (rowLength * k + alignment - 1) / alignment * alignment;
    const auto* from = static_cast<const uint8_t*>(pixels) + static_cast<size_t>(pixels_.unpack[3]) * stride +
                       static_cast<size_t>(pixels_.unpack[4]) * k;
    // Copies only the pixels of each row, so padding after the last row is not read.
    for (size_t row = 0; row < h; ++row) std::memcpy(&tight[row * w * k], from + row * stride, w * k);
    return tight;
}

// A level of the bound texture from tightly packed bytes (none: undefined
// texels), turned to the texture's components as GL does.
void Context::uploadLevel(int level, int components, int width, int height, const uint8_t* tight,
                          int tightComponents)
{
    // Drawn first, because pending primitives must show the texture as it was before this upload.
    flush();
    bindEsTexture(s_.r.texture);
    std::vector<uint8_t> converted;
    if (tight != nullptr && tightComponents != components) {
        const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
        converted.resize(n * static_cast<size_t>(components));
        // Going from RGB to RGBA, (10, 20, 30) becomes (10, 20, 30, 255), fully opaque; the other
        // way the alpha is left out.
        for (size_t i = 0; i < n; ++i) {
            for (int c = 0; c < components; ++c)
                converted[i * components + c] = c < tightComponents ? tight[i * tightComponents + c] : 255;
        }
        tight = converted.data();
    }
    // The same format describes the bytes and the texture, as ES does not convert between RGB and
    // RGBA on upload. That is why the bytes were converted above.
    const GLenum format = components == 4 ? GL_RGBA : GL_RGB;
    glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(format), width, height, 0, format, GL_UNSIGNED_BYTE, tight);
    // The record has 16 levels, enough for sides up to 32768; textureComplete() stops at the same
    // number.
    if (level < 16) {
        TextureInfo& t = textures_[s_.r.texture];
        t.levels |= 1u << level;
        t.width[level] = width;
        t.height[level] = height;
        // Level 0 alone decides the component count, which uploadUniforms() uses to choose the
        // GL_REPLACE variant.
        if (level == 0) t.components = components;
    }
}

void Context::texImage2D(unsigned target, int level, int internalFormat, int width, int height, int border,
                         unsigned format, unsigned type, const void* pixels)
{
    // compiledOnly() is not used here: the pixels must be read now, with the pixel modes of this
    // call, since the client may reuse its memory before the list runs.
    if (refuseInsideBegin()) return;
    const int components = componentsOf(internalFormat);
    const int given = componentsOfFormat(format);
    if (target != GL_TEXTURE_2D || given == 0 || type != GL_UNSIGNED_BYTE) {
        setError(GL_INVALID_ENUM);
        return;
    }
    if (level < 0 || components == 0 || width < 0 || height < 0 || border != 0) {
        setError(GL_INVALID_VALUE);
        return;
    }
    std::vector<uint8_t> tight = unpackImage(width, height, format, pixels);
    // The closure owns the unpacked bytes. It uploads to the texture bound when it runs, not the
    // one bound now.
    auto op = [=, this, data = std::move(tight)] {
        uploadLevel(level, components, width, height, data.empty() ? nullptr : data.data(), given);
    };
    if (compiling_ && executing_ == 0) {
        const bool only = !compileAndExecute_;
        // Stored as a copy, so op still has its data for the direct run in GL_COMPILE_AND_EXECUTE.
        compiling_->ops.emplace_back(op);
        if (only) return;
    }
    op();
}

// GLU's mipmaps: level 0 as given (rescaled to powers of two), then each
// level the box-filtered half of the one above, down to 1 x 1, each given to
// the texture as glTexImage2D.
int Context::build2DMipmaps(unsigned target, int components, int width, int height, unsigned format, unsigned type,
                            const void* data)
{
    // Problems found here are returned as GLU codes and leave the GL error flag alone.
    if (width < 1 || height < 1) return GLU_INVALID_VALUE;
    const int given = componentsOfFormat(format);
    if (given == 0 || type != GL_UNSIGNED_BYTE) return GLU_INVALID_ENUM;
    std::vector<uint8_t> level = unpackImage(width, height, format, data);
    // Sides that are not powers of two are first rescaled, as GLU does.
    const int w2 = nearestPowerOfTwo(width), h2 = nearestPowerOfTwo(height);
    if (w2 != width || h2 != height) {
        level = scaleImage(level.data(), width, height, w2, h2, given);
        width = w2;
        height = h2;
    }
    const PixelStore saved = pixels_;
    // The levels built here are tightly packed, and texImage2D() reads them through the pixel
    // modes again, so the program's modes are set aside until the loop ends.
    pixels_.unpack[2] = pixels_.unpack[3] = pixels_.unpack[4] = 0;
    pixels_.unpack[5] = 1;
    for (int n = 0;; ++n) {
        // An 8 x 2 image gives 8 x 2, 4 x 1, 2 x 1 and 1 x 1, just the chain textureComplete()
        // looks for. If a list is open, each level is stored in it.
        texImage2D(target, n, components, width, height, 0, format, type, level.data());
        if (width == 1 && height == 1) break;
        level = halveImage(level.data(), width, height, given);
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }
    pixels_ = saved;
    return 0;
}

void Context::copyTexImage2D(unsigned target, int level, unsigned internalFormat, int x, int y, int width, int height,
                             int border)
{
    if (refuseInsideBegin() ||
        compiledOnly([=, this] { copyTexImage2D(target, level, internalFormat, x, y, width, height, border); }))
        return;
    const int components = componentsOf(static_cast<int>(internalFormat));
    if (target != GL_TEXTURE_2D) {
        setError(GL_INVALID_ENUM);
        return;
    }
    if (level < 0 || components == 0 || width < 0 || height < 0 || border != 0) {
        setError(GL_INVALID_VALUE);
        return;
    }
    // The copy reads the framebuffer, so pending primitives have to be in it first, and they may
    // also use the texture about to be replaced.
    flush();
    bindEsTexture(s_.r.texture);
    // ES copies no component the framebuffer lacks (a canvas without alpha
    // refuses an RGBA copy); GL 1.1 gives the copy alpha 1 there, as an RGB
    // texture samples.
    GLint alphaBits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    glCopyTexImage2D(GL_TEXTURE_2D, level, components == 4 && alphaBits > 0 ? GL_RGBA : GL_RGB, x, y, width, height, 0);
    if (level < 16) {
        TextureInfo& t = textures_[s_.r.texture];
        t.levels |= 1u << level;
        t.width[level] = width;
        t.height[level] = height;
        // Records the components asked for, even if ES got an RGB texture. GL_REPLACE then takes
        // its alpha of 1 from the texture and not from the fragment.
        if (level == 0) t.components = components;
    }
}

void Context::copyTexSubImage2D(unsigned target, int level, int xoffset, int yoffset, int x, int y, int width,
                                int height)
{
    if (refuseInsideBegin() ||
        compiledOnly([=, this] { copyTexSubImage2D(target, level, xoffset, yoffset, x, y, width, height); }))
        return;
    if (target != GL_TEXTURE_2D) {
        setError(GL_INVALID_ENUM);
        return;
    }
    // As for a full copy, pending draws must land first. The size of the level does not change, so
    // its record needs no update.
    flush();
    bindEsTexture(s_.r.texture);
    // Offsets and sizes are not checked here; ES refuses bad ones, and getError() passes that
    // error on.
    glCopyTexSubImage2D(GL_TEXTURE_2D, level, xoffset, yoffset, x, y, width, height);
}

void Context::readPixels(int x, int y, int width, int height, unsigned format, unsigned type, void* pixels)
{
    if (refuseInsideBegin()) return;
    const int k = componentsOfFormat(format);
    if (k == 0 || type != GL_UNSIGNED_BYTE) {
        setError(GL_INVALID_ENUM);
        return;
    }
    if (width < 0 || height < 0) {
        setError(GL_INVALID_VALUE);
        return;
    }
    // What has been submitted must be visible in the pixels read.
    flush();
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    std::vector<uint8_t> rgba(w * h * 4);
    // RGBA bytes are the combination ES accepts for an ordinary colour buffer, so RGB is made from
    // them below by leaving out the fourth byte.
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    const size_t kk = static_cast<size_t>(k);
    const size_t rowLength = pixels_.pack[2] > 0 ? static_cast<size_t>(pixels_.pack[2]) : w;
    const size_t alignment = static_cast<size_t>(pixels_.pack[5]);
    // Same rounding as in unpackImage(), here for writing: 3 RGB pixels take 9 bytes and rows
    // start 12 apart at alignment 4.
    const size_t stride = (rowLength * kk + alignment - 1) / alignment * alignment;
    auto* to = static_cast<uint8_t*>(pixels) + static_cast<size_t>(pixels_.pack[3]) * stride +
               static_cast<size_t>(pixels_.pack[4]) * kk;
    // Written pixel by pixel, so the bytes skipped or used as padding in the caller's memory stay
    // untouched.
    for (size_t row = 0; row < h; ++row) {
        for (size_t col = 0; col < w; ++col)
            std::memcpy(to + row * stride + col * kk, &rgba[(row * w + col) * 4], kk);
    }
}

// ---- queries ----

unsigned Context::getError()
{
    // Inside a block the query is itself an error. It is recorded for later, and the call returns
    // no error now.
    if (inBegin_) {
        setError(GL_INVALID_OPERATION);
        return GL_NO_ERROR;
    }
    // The layer's own error is given first and cleared; once there is none, errors ES found are
    // handed on.
    if (error_ != GL_NO_ERROR) return std::exchange(error_, GL_NO_ERROR);
    return glGetError();
}

// Writes the values of pname to out as doubles and their number to count; out needs room for 16,
// the size of a matrix. False means an unknown pname; a call inside a block returns true with a
// count of 0.
bool Context::get(unsigned pname, double* out, int& count)
{
    if (refuseInsideBegin()) {
        count = 0;
        return true;
    }
    auto put = [&](std::initializer_list<double> values) {
        count = 0;
        for (double v : values) out[count++] = v;
    };
    auto putFloats = [&](const float* v, int n) {
        for (int i = 0; i < n; ++i) out[i] = v[i];
        count = n;
    };
    const RenderState& r = s_.r;
    switch (pname) {
    case GL_MODELVIEW_MATRIX: putFloats(stacks_[0].back().data(), 16); return true;
    case GL_PROJECTION_MATRIX: putFloats(stacks_[1].back().data(), 16); return true;
    case GL_TEXTURE_MATRIX: putFloats(stacks_[2].back().data(), 16); return true;
    case GL_MATRIX_MODE: put({static_cast<double>(s_.matrixMode)}); return true;
    case GL_MODELVIEW_STACK_DEPTH: put({static_cast<double>(stacks_[0].size())}); return true;
    case GL_PROJECTION_STACK_DEPTH: put({static_cast<double>(stacks_[1].size())}); return true;
    case GL_TEXTURE_STACK_DEPTH: put({static_cast<double>(stacks_[2].size())}); return true;
    case GL_MAX_MODELVIEW_STACK_DEPTH: put({static_cast<double>(maxStackDepth[0])}); return true;
    case GL_MAX_PROJECTION_STACK_DEPTH: put({static_cast<double>(maxStackDepth[1])}); return true;
    case GL_MAX_TEXTURE_STACK_DEPTH: put({static_cast<double>(maxStackDepth[2])}); return true;
    case GL_MAX_ATTRIB_STACK_DEPTH:
    case GL_MAX_CLIENT_ATTRIB_STACK_DEPTH: put({static_cast<double>(maxAttribDepth)}); return true;
    case GL_ATTRIB_STACK_DEPTH: put({static_cast<double>(attribStack_.size())}); return true;
    case GL_CLIENT_ATTRIB_STACK_DEPTH: put({static_cast<double>(clientStack_.size())}); return true;
    case GL_MAX_LIGHTS: put({8}); return true;
    case GL_MAX_LIST_NESTING: put({maxListNesting}); return true;
    case GL_CURRENT_COLOR: putFloats(s_.color, 4); return true;
    case GL_CURRENT_NORMAL: putFloats(s_.normal, 3); return true;
    // Only s and t are stored, so the GL defaults of 0 and 1 fill in the other two.
    case GL_CURRENT_TEXTURE_COORDS: put({s_.texCoord[0], s_.texCoord[1], 0, 1}); return true;
    case GL_VIEWPORT: put({double(r.viewport[0]), double(r.viewport[1]), double(r.viewport[2]), double(r.viewport[3])}); return true;
    case GL_TEXTURE_BINDING_2D: put({static_cast<double>(r.texture)}); return true;
    case GL_DEPTH_FUNC: put({static_cast<double>(r.depthFunc)}); return true;
    case GL_DEPTH_WRITEMASK: put({static_cast<double>(r.depthMask)}); return true;
    case GL_BLEND_SRC: put({static_cast<double>(r.blendSrc)}); return true;
    case GL_BLEND_DST: put({static_cast<double>(r.blendDst)}); return true;
    case GL_COLOR_CLEAR_VALUE: putFloats(s_.clearColor, 4); return true;
    case GL_DEPTH_CLEAR_VALUE: put({s_.clearDepth}); return true;
    case GL_SHADE_MODEL: put({static_cast<double>(s_.shadeModel)}); return true;
    // Both list queries give 0 when no list is being compiled.
    case GL_LIST_INDEX: put({static_cast<double>(compiling_ ? compilingName_ : 0)}); return true;
    case GL_LIST_MODE:
        put({static_cast<double>(compiling_ ? (compileAndExecute_ ? GL_COMPILE_AND_EXECUTE : GL_COMPILE) : 0)});
        return true;
    case GL_MAX_TEXTURE_SIZE: {
        GLint size = 0;
        // This limit belongs to the ES context, so it is asked for there, while the other answers
        // come from the layer's own state.
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
        put({static_cast<double>(size)});
        return true;
    }
    default: break;
    }
    // The pixel modes are looked up by the same index as in pixelStore().
    if (pname >= GL_UNPACK_SWAP_BYTES && pname <= GL_UNPACK_ALIGNMENT) {
        put({static_cast<double>(pixels_.unpack[pname - GL_UNPACK_SWAP_BYTES])});
        return true;
    }
    if (pname >= GL_PACK_SWAP_BYTES && pname <= GL_PACK_ALIGNMENT) {
        put({static_cast<double>(pixels_.pack[pname - GL_PACK_SWAP_BYTES])});
        return true;
    }
    setError(GL_INVALID_ENUM);
    count = 0;
    return false;
}

void Context::flushCommands()
{
    if (refuseInsideBegin()) return;
    // glFlush() knows nothing of the batch held here, so it has to be handed to ES first.
    flush();
    glFlush();
}

}  // namespace gl11
