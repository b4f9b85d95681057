// What ES was last told, and telling it only what changed: capabilities,
// blending and depth, the viewport, binds, the shader's uniforms and the
// current values list draws read. Also ES's own objects: the shader program
// standing for the fixed-function pipeline and the streaming buffer.

#include <GLES3/gl3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gl11/enums.h"
#include "gl11/state.h"

namespace gl11 {

namespace {

GLuint compile(GLenum type, const std::string& defines, const char* source)
{
    GLuint shader = ::glCreateShader(type);
    const std::string head = "#version 300 es\n" + defines;
    const char* parts[2] = {head.c_str(), source};
    ::glShaderSource(shader, 2, parts, nullptr);
    ::glCompileShader(shader);
    return shader;
}

// Every variant's shaders are handed to ES at once, and ES is asked whether
// each built only when it is first needed (finishProgram): a driver that
// builds in the background builds them side by side, and the page's thread
// does not wait for them at the context's making.
void buildPrograms(EsProgram* programs)
{
    for (int v = 0; v < programCount; ++v) {
        if (!variantUsed(v)) continue;
        const std::string defines = variantDefines(v);
        EsProgram& p = programs[v];
        p.shaders[0] = compile(GL_VERTEX_SHADER, defines, vertexShaderSource);
        p.shaders[1] = compile(GL_FRAGMENT_SHADER, defines, fragmentShaderSource);
        p.program = ::glCreateProgram();
        ::glAttachShader(p.program, p.shaders[0]);
        ::glAttachShader(p.program, p.shaders[1]);
        ::glLinkProgram(p.program);
    }
}

bool (*contextLostQuery)() = nullptr;

// Whether variant v's program built (a program that does not is the layer's
// own fault: it says so and stops), and where its uniforms are. It leaves
// ES's current program as it was told last (c.es.program).
void finishProgram(Context& c, int v)
{
    EsProgram& p = c.es.programs[v];
    if (p.finished) return;
    p.finished = true;
    const GLuint program = p.program;
    GLint linked = 0;
    ::glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked && contextLostQuery != nullptr && contextLostQuery()) {
        // Nothing draws in a lost context; the layer is made anew when the
        // context is given back.
        for (int& location : p.locations) location = -1;
        return;
    }
    if (!linked) {
        char log[2048] = {};
        for (GLuint shader : p.shaders) {
            GLint ok = 0;
            ::glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
            if (!ok) ::glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        }
        if (log[0] == 0) ::glGetProgramInfoLog(program, sizeof log, nullptr, log);
        std::fprintf(stderr, "gl11: the fixed-function shader (%s) does not build: %s\n", variantDefines(v).c_str(),
                     log);
        std::abort();
    }
    for (GLuint& shader : p.shaders) {
        ::glDeleteShader(shader);
        shader = 0;
    }
    for (int u = 0; u < uniformCount; ++u) p.locations[u] = ::glGetUniformLocation(program, uniformNames[u]);
    if (p.locations[uSampler] >= 0) {
        ::glUseProgram(program);
        ::glUniform1i(p.locations[uSampler], 0);
        ::glUseProgram(c.es.program != nullptr ? c.es.program->program : 0);
    }
}

// Whether ES is done building a program, asked without waiting for it.
constexpr GLenum completionStatus = 0x91B1;  // GL_COMPLETION_STATUS_KHR

bool programBuilt(const Context& c, const EsProgram& p)
{
    if (!c.es.parallelCompile) return true;
    GLint done = 0;
    ::glGetProgramiv(p.program, completionStatus, &done);
    return done != 0;
}

// The program made ES's current one, finished first if it is not yet.
EsProgram& bindProgram(Context& c, int v)
{
    EsProgram& p = c.es.programs[v];
    if (c.es.program != &p) {
        finishProgram(c, v);
        ::glUseProgram(p.program);
        c.es.program = &p;
    }
    return p;
}

// The variant a draw with this state uses, made ES's current program.
EsProgram& useProgram(Context& c, const RenderState& r, bool texturing, bool withTaps)
{
    if (withTaps) return bindProgram(c, tapsVariant);
    const VariantLighting lighting =
        !r.lighting ? VariantLighting::off : (r.twoSide ? VariantLighting::twoSide : VariantLighting::on);
    VariantTexture texture = VariantTexture::off;
    bool sphere = false;
    if (texturing) {
        texture = VariantTexture::modulate;
        if (r.texEnvMode == GL_REPLACE) {
            const auto found = c.textures.find(r.texture);
            texture = found != c.textures.end() && found->second.components == 3 ? VariantTexture::replaceColor
                                                                                   : VariantTexture::replace;
        }
        sphere = (r.texGenS && r.texGenModeS == GL_SPHERE_MAP) || (r.texGenT && r.texGenModeT == GL_SPHERE_MAP);
    }
    return bindProgram(c, variantIndex(lighting, texture, sphere, (r.lightMask >> fewLights) != 0));
}

void setEsEnabled(GLenum cap, bool on)
{
    if (on) ::glEnable(cap);
    else ::glDisable(cap);
}

static_assert(uniformCount <= 32, "a bit for each uniform in uniformsKnown");

// Whether a uniform's new value differs from what ES was last given; the
// value is then taken as given.
bool uniformChanged(EsProgram& p, int uniform, const void* value, size_t bytes)
{
    const uint32_t bit = 1u << uniform;
    if ((p.uniformsKnown & bit) && std::memcmp(p.uniformValues[uniform], value, bytes) == 0) return false;
    std::memcpy(p.uniformValues[uniform], value, bytes);
    p.uniformsKnown |= bit;
    return true;
}

// uLights: the scene's ambient, then the lights up to the last one on (the
// ones off between left zero); the vectors used.
int packLights(const RenderState& r, float* lights)
{
    copy4(r.sceneAmbient, lights);
    int used = 0;
    for (int i = 0; i < maxLights; ++i) {
        if (!(r.lightMask & (1 << i))) continue;
        const LightState& l = r.lights[i];
        float* to = lights + 4 + 16 * i;
        copy4(l.ambient, to);
        copy4(l.diffuse, to + 4);
        copy4(l.specular, to + 8);
        copy4(l.position, to + 12);
        used = i + 1;
    }
    return 1 + 4 * used;
}

// uMaterials: per side drawn, ambient, diffuse, specular, emission and the
// shininess.
void packMaterials(const RenderState& r, int sides, float* materials)
{
    for (int side = 0; side < sides; ++side) {
        const MaterialState& m = r.materials[side];
        float* to = materials + 20 * side;
        copy4(m.ambient, to);
        copy4(m.diffuse, to + 4);
        copy4(m.specular, to + 8);
        copy4(m.emission, to + 12);
        to[16] = m.shininess;
    }
}

// Each uniform is given to ES when it changed, and only where the draw reads
// it: the lights and materials only with lighting on, the texture's only
// with texturing on. Flags a draw does not read keep their last value.
void uploadUniforms(Context& c, const RenderState& r, bool texturing, bool withTaps)
{
    EsProgram& p = useProgram(c, r, texturing, withTaps);
    if (uniformChanged(p, uProjection, r.projection, sizeof r.projection))
        ::glUniformMatrix4fv(p.locations[uProjection], 1, GL_FALSE, r.projection);
    int32_t flags = static_cast<int32_t>(p.uniformValues[uFlags][0]);
    auto setFlag = [&](int32_t flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); };
    setFlag(flagLighting, r.lighting);
    setFlag(flagTexturing, texturing);
    if (usesNormals(r, texturing)) setFlag(flagNormalize, r.normalize);
    if (r.lighting) {
        setFlag(flagTwoSide, r.twoSide);
        flags = (flags & ~(0xff << lightMaskShift)) | (r.lightMask << lightMaskShift);
        float lights[lightsVectors * 4] = {};
        const int vectors = packLights(r, lights);
        if (uniformChanged(p, uLights, lights, sizeof(float) * 4 * static_cast<size_t>(vectors)))
            ::glUniform4fv(p.locations[uLights], vectors, lights);
        const int sides = r.twoSide ? 2 : 1;
        float materials[materialVectors * 4] = {};
        packMaterials(r, sides, materials);
        if (uniformChanged(p, uMaterials, materials, sizeof(float) * 20 * static_cast<size_t>(sides)))
            ::glUniform4fv(p.locations[uMaterials], 5 * sides, materials);
    }
    if (texturing) {
        if (uniformChanged(p, uTextureMatrix, r.textureMatrix, sizeof r.textureMatrix))
            ::glUniformMatrix4fv(p.locations[uTextureMatrix], 1, GL_FALSE, r.textureMatrix);
        setFlag(flagSphereS, r.texGenS && r.texGenModeS == GL_SPHERE_MAP);
        setFlag(flagSphereT, r.texGenT && r.texGenModeT == GL_SPHERE_MAP);
        int32_t env = 0;
        if (r.texEnvMode == GL_REPLACE) {
            const auto found = c.textures.find(r.texture);
            env = found != c.textures.end() && found->second.components == 3 ? 2 : 1;
        }
        flags = (flags & ~(3 << texEnvShift)) | (env << texEnvShift);
    }
    if (uniformChanged(p, uFlags, &flags, sizeof flags)) ::glUniform1i(p.locations[uFlags], flags);
}

}  // namespace

namespace {

void setUpVertexAttributes(size_t stride)
{
    const auto s = static_cast<GLsizei>(stride);
    auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
    ::glVertexAttribPointer(positionAttribute, 4, GL_FLOAT, GL_FALSE, s, at(offsetof(Vertex, position)));
    ::glVertexAttribPointer(normalAttribute, 3, GL_FLOAT, GL_FALSE, s, at(offsetof(Vertex, normal)));
    ::glVertexAttribPointer(colorAttribute, 4, GL_FLOAT, GL_FALSE, s, at(offsetof(Vertex, color)));
    ::glVertexAttribPointer(texCoordAttribute, 2, GL_FLOAT, GL_FALSE, s, at(offsetof(Vertex, texCoord)));
    for (unsigned a : {positionAttribute, normalAttribute, colorAttribute, texCoordAttribute})
        ::glEnableVertexAttribArray(a);
}

}  // namespace

void setUpAttributes() { setUpVertexAttributes(sizeof(Vertex)); }

void setContextLostQuery(bool (*isLost)()) { contextLostQuery = isLost; }

bool finishPrograms(int most)
{
    Context* c = currentContext;
    if (c == nullptr || !c->es.programs) return false;
    bool left = false;
    for (int v = 0; v < programCount; ++v) {
        EsProgram& p = c->es.programs[v];
        if (!variantUsed(v) || p.finished) continue;
        if (most <= 0 || !programBuilt(*c, p)) {
            left = true;
            continue;
        }
        finishProgram(*c, v);
        --most;
    }
    return left;
}

void makeEsObjects(Context& c)
{
    c.es.programs.reset(new EsProgram[programCount]);
    const auto* extensions = reinterpret_cast<const char*>(::glGetString(GL_EXTENSIONS));
    c.es.parallelCompile = extensions != nullptr && std::strstr(extensions, "KHR_parallel_shader_compile") != nullptr;
    buildPrograms(c.es.programs.get());
    c.es.program = nullptr;

    ::glGenVertexArrays(1, &c.es.streamArray);
    ::glGenBuffers(1, &c.es.streamBuffer);
    ::glBindVertexArray(c.es.streamArray);
    ::glBindBuffer(GL_ARRAY_BUFFER, c.es.streamBuffer);
    c.es.array = c.es.streamArray;
    c.es.arrayBuffer = c.es.streamBuffer;
    setUpAttributes();
    ::glGenVertexArrays(1, &c.es.tapArray);
    ::glGenBuffers(1, &c.es.tapBuffer);
    ::glBindVertexArray(c.es.tapArray);
    ::glBindBuffer(GL_ARRAY_BUFFER, c.es.tapBuffer);
    setUpVertexAttributes(sizeof(TapVertex));
    for (unsigned t = 0; t + 1 < taps; ++t) {
        ::glVertexAttribPointer(firstTapAttribute + t, 2, GL_FLOAT, GL_FALSE, sizeof(TapVertex),
                                reinterpret_cast<const void*>(offsetof(TapVertex, taps) + t * 2 * sizeof(float)));
        ::glEnableVertexAttribArray(firstTapAttribute + t);
    }
    ::glBindVertexArray(c.es.streamArray);
    ::glBindBuffer(GL_ARRAY_BUFFER, c.es.streamBuffer);
    // The layer reads and writes client memory itself, with the modes the
    // program set; ES always sees tightly packed rows.
    ::glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    ::glPixelStorei(GL_PACK_ALIGNMENT, 1);
    ::glActiveTexture(GL_TEXTURE0);
}

void releaseEsObjects(Context& c)
{
    ::glDeleteBuffers(1, &c.es.streamBuffer);
    ::glDeleteVertexArrays(1, &c.es.streamArray);
    ::glDeleteBuffers(1, &c.es.tapBuffer);
    ::glDeleteVertexArrays(1, &c.es.tapArray);
    for (int v = 0; v < programCount; ++v) {
        EsProgram& p = c.es.programs[v];
        for (GLuint shader : p.shaders)
            if (shader != 0) ::glDeleteShader(shader);
        if (p.program != 0) ::glDeleteProgram(p.program);
    }
    c.es.programs.reset();
    c.es.program = nullptr;
}

// ES is told only what changed since it was last told, and of that only what
// the draw shows; a clear needs only the depth mask of it.
void apply(Context& c, const RenderState& r, bool forClear, bool withTaps)
{
    const bool all = !c.es.valid;
    RenderState& e = c.es.state;
    if (all) {
        setEsEnabled(GL_BLEND, r.blend);
        ::glBlendFunc(r.blendSrc, r.blendDst);
        setEsEnabled(GL_DEPTH_TEST, r.depthTest);
        ::glDepthFunc(r.depthFunc);
        ::glDepthMask(r.depthMask ? GL_TRUE : GL_FALSE);
        setEsEnabled(GL_CULL_FACE, r.cullFace);
        ::glViewport(r.viewport[0], r.viewport[1], r.viewport[2], r.viewport[3]);
        e = r;
        c.es.valid = true;
    }
    if ((r.depthTest || forClear) && e.depthMask != r.depthMask) {
        ::glDepthMask(r.depthMask ? GL_TRUE : GL_FALSE);
        e.depthMask = r.depthMask;
    }
    if (forClear) return;
    if (e.blend != r.blend) setEsEnabled(GL_BLEND, r.blend);
    e.blend = r.blend;
    if (r.blend && (e.blendSrc != r.blendSrc || e.blendDst != r.blendDst)) {
        ::glBlendFunc(r.blendSrc, r.blendDst);
        e.blendSrc = r.blendSrc;
        e.blendDst = r.blendDst;
    }
    if (e.depthTest != r.depthTest) setEsEnabled(GL_DEPTH_TEST, r.depthTest);
    e.depthTest = r.depthTest;
    if (r.depthTest && e.depthFunc != r.depthFunc) {
        ::glDepthFunc(r.depthFunc);
        e.depthFunc = r.depthFunc;
    }
    if (e.cullFace != r.cullFace) setEsEnabled(GL_CULL_FACE, r.cullFace);
    e.cullFace = r.cullFace;
    if (std::memcmp(e.viewport, r.viewport, sizeof r.viewport) != 0) {
        ::glViewport(r.viewport[0], r.viewport[1], r.viewport[2], r.viewport[3]);
        std::memcpy(e.viewport, r.viewport, sizeof r.viewport);
    }
    const bool textured = texturing(c, r);
    if (textured) bindEsTexture(c, r.texture);
    uploadUniforms(c, r, textured, withTaps);
}

void setModelView(Context& c, const Mat4& m, bool normals)
{
    // The normal matrix matters only to lighting and the sphere map; it goes
    // with the modelview in one call.
    EsProgram& p = *c.es.program;
    if (p.modelViewValid && p.modelView == m && (p.modelViewNormals || !normals)) return;
    p.modelView = m;
    p.modelViewValid = true;
    p.modelViewNormals = normals;
    float packed[modelViewVectors * 4] = {};
    std::memcpy(packed, m.data(), sizeof(float) * 16);
    int vectors = 4;
    if (normals) {
        const std::array<float, 9> n = normalMatrix(m);
        for (int column = 0; column < 3; ++column) std::memcpy(packed + 16 + 4 * column, &n[3 * column], sizeof(float) * 3);
        vectors = modelViewVectors;
    }
    if (uniformChanged(p, uModelView, packed, sizeof(float) * 4 * static_cast<size_t>(vectors)))
        ::glUniform4fv(p.locations[uModelView], vectors, packed);
}

// Attributes a list's block did not give come from the current values; the
// list's vertex array for the block reads them from there.
void giveCurrentValues(Context& c, unsigned baked)
{
    const float* current[3] = {c.gl.color, c.gl.normal, c.gl.texCoord};
    const unsigned given[3] = {colorSet, normalSet, texCoordSet};
    const size_t sizes[3] = {4, 3, 2};
    for (int a = 0; a < 3; ++a) {
        if (baked & given[a]) continue;
        const unsigned bit = 1u << a;
        if ((c.es.currentKnown & bit) && std::memcmp(c.es.current[a], current[a], sizes[a] * sizeof(float)) == 0) continue;
        std::memcpy(c.es.current[a], current[a], sizes[a] * sizeof(float));
        c.es.currentKnown |= bit;
        if (a == 0) ::glVertexAttrib4fv(colorAttribute, current[a]);
        if (a == 1) ::glVertexAttrib3fv(normalAttribute, current[a]);
        if (a == 2) ::glVertexAttrib2fv(texCoordAttribute, current[a]);
    }
}

void bindArray(Context& c, unsigned vertexArray)
{
    if (c.es.array == vertexArray) return;
    ::glBindVertexArray(vertexArray);
    c.es.array = vertexArray;
}

void bindArrayBuffer(Context& c, unsigned buffer)
{
    if (c.es.arrayBuffer == buffer) return;
    ::glBindBuffer(GL_ARRAY_BUFFER, buffer);
    c.es.arrayBuffer = buffer;
}

void bindEsTexture(Context& c, unsigned name)
{
    if (c.es.texture == name && c.es.valid) return;
    ::glBindTexture(GL_TEXTURE_2D, name);
    c.es.texture = name;
}

}  // namespace gl11
