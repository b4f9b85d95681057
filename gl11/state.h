#pragma once

// The layer's state for one ES context, grouped by GL feature, and the work
// the feature files share. Internal to gl11.
//
// Where things live: each feature has one file, which holds its entry points
// (gl11.h) and the work behind them:
//   context.cpp            the context, its making and the current one, errors
//   immediate.cpp          glBegin/glEnd blocks, current attributes, batching
//   matrix_stacks.cpp      the matrix stacks and the calls that build matrices
//   display_lists.cpp      lists compiled into buffers and typed call records
//   capabilities.cpp       glEnable, glDisable, glIsEnabled, glHint
//   lighting.cpp           lights, the light model, materials, the shade model
//   texture_generation.cpp glTexGen
//   texture_environment.cpp glTexEnv
//   textures.cpp           texture objects, images, parameters, mipmaps
//   screen_copies.cpp      copies from the framebuffer and glReadPixels
//   framebuffer.cpp        blending, depth, clear values and clears, viewport
//   attrib_stacks.cpp      glPushAttrib and glPushClientAttrib, pixel store
//   queries.cpp            glGetError and glGet*
//   es_state.cpp           what ES was last told, and telling it only changes
// beside the pieces they use: matrix.cpp (the matrices GL and GLU build),
// mipmaps.cpp (GLU's texel filters), shader.cpp (the fixed-function shader and
// its variants).
// Adding an entry point: its feature's file, gl11.h and gl.h, and a case in
// tests/gl11/scenes.inc.
//
// ES is called only by its global names (::glBindTexture), another entry
// point as gl11::glOrtho: in namespace gl11 an unqualified gl name would be
// the layer's own entry point, so a call meant for ES would call the layer
// itself (tests/gl11/layer_sources.sh holds every call to the rule).

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "gl11/matrix.h"
#include "gl11/shader.h"

namespace gl11 {

// ---- limits, as Mesa gives GL 1.1's ----

constexpr size_t maxStackDepth[3] = {32, 32, 10};  // modelview, projection, texture
constexpr size_t maxAttribDepth = 16;
constexpr int maxListNesting = 64;
constexpr int maxTextureLevels = 16;  // levels whose sizes a texture keeps

// Current attributes a block or a list gives besides the position; a set of
// them is an index below attributeSets.
enum : unsigned { colorSet = 1, normalSet = 2, texCoordSet = 4, attributeSets = 8 };

inline void copy4(const float* from, float* to) { std::memcpy(to, from, 4 * sizeof(float)); }
inline void set4(float* to, float a, float b, float c, float d)
{
    to[0] = a;
    to[1] = b;
    to[2] = c;
    to[3] = d;
}

// ---- the GL state the program sets ----

// A vertex as the shader takes it: eye space in the streaming buffer, object
// space in a display list's buffer.
struct Vertex {
    float position[4];
    float normal[3];
    float color[4];
    float texCoord[2];
};

// A vertex of a draw that stands for several added ones: the first's
// vertex and the others' texture coordinates (shader.h's taps).
struct TapVertex {
    Vertex vertex;
    float taps[3][2];
};

struct LightState {
    float ambient[4];
    float diffuse[4];
    float specular[4];
    float position[4];  // in eye space, as glLightfv transformed it
};

struct MaterialState {
    float ambient[4];
    float diffuse[4];
    float specular[4];
    float emission[4];
    float shininess;
};

// Everything a draw depends on besides its vertices and the modelview: what a
// batch of streamed vertices shares. Only 4-byte members, so records compare
// with memcmp.
struct RenderState {
    float projection[16];
    float textureMatrix[16];
    int32_t lighting, lightMask, twoSide, normalize;
    float sceneAmbient[4];
    LightState lights[maxLights];
    MaterialState materials[2];  // front, back
    int32_t texture2D, texGenS, texGenT;
    uint32_t texGenModeS, texGenModeT, texEnvMode, texture;
    int32_t blend;
    uint32_t blendSrc, blendDst;
    int32_t depthTest;
    uint32_t depthFunc;
    int32_t depthMask, cullFace;
    int32_t viewport[4];
};

// The current colour, normal and texture coordinates.
struct CurrentAttributes {
    float color[4];
    float normal[3];
    float texCoord[2];
};

// The state glPushAttrib keeps, the render state among it.
struct ServerState {
    RenderState r;
    float color[4];
    float normal[3];
    float texCoord[2];
    uint32_t matrixMode, shadeModel, perspectiveHint;
    float clearColor[4];
    double clearDepth;
    int32_t clearStencil;
};

// Pixel-store modes, in the order swap bytes, LSB first, row length, skip
// rows, skip pixels, alignment.
struct PixelStore {
    int32_t unpack[6];
    int32_t pack[6];
};

// What the layer knows of a texture: enough to tell whether it is complete.
struct TextureInfo {
    int32_t components = 4;
    int32_t width[maxTextureLevels] = {};
    int32_t height[maxTextureLevels] = {};
    uint32_t levels = 0;  // bit n: level n has an image
    uint32_t minFilter = 0x2702;  // GL_NEAREST_MIPMAP_LINEAR
};

// ---- matrices ----

struct MatrixStacks {
    std::vector<Mat4> stacks[3];  // modelview, projection, texture
    bool normalsValid = false;
    std::array<float, 9> normals{};  // the modelview's normal matrix
};

// ---- immediate mode ----

// The block between glBegin and glEnd, and the vertices waiting to be drawn
// with the render state they share.
struct Immediate {
    bool inBegin = false;
    unsigned mode = 0;
    std::vector<Vertex> block;
    unsigned given = 0;  // attributes given inside the block
    std::vector<Vertex> pending;
    unsigned pendingKind = 0;
    RenderState pendingState{};
    RenderState pendingDrawn{};  // the part of pendingState a draw shows
    bool pendingDrawnValid = false;
    RenderState drawnScratch{};
    std::vector<TapVertex> tapScratch;  // a draw with taps' vertices
};

// ---- display lists ----

class Context;
struct DisplayList;

// A call compiled into a display list, as a record: the function that makes
// the call again and the call's arguments, kept by value in `args` (a
// texture image in `image`). record<work>(arguments) below makes one.
struct ListOp {
    using Replay = void (*)(Context&, const DisplayList&, const ListOp&);
    Replay replay = nullptr;
    alignas(8) std::array<unsigned char, 64> args{};
    std::vector<uint8_t> image;
};

namespace listop {

constexpr size_t alignUp(size_t at, size_t alignment) { return (at + alignment - 1) / alignment * alignment; }

template <class... A>
constexpr size_t packedSize()
{
    size_t at = 0;
    ((at = alignUp(at, alignof(A)) + sizeof(A)), ...);
    return at;
}

template <class... A>
void pack(ListOp& op, const A&... a)
{
    static_assert((std::is_trivially_copyable_v<A> && ...), "a list keeps its calls' arguments by value");
    static_assert(packedSize<A...>() <= std::tuple_size_v<decltype(ListOp::args)>, "a call's arguments fit its record");
    [[maybe_unused]] size_t at = 0;
    ((at = alignUp(at, alignof(A)), std::memcpy(op.args.data() + at, &a, sizeof(A)), at += sizeof(A)), ...);
}

template <class... A>
std::tuple<A...> unpack(const ListOp& op)
{
    std::tuple<A...> values;
    std::apply(
        [&](A&... v) {
            [[maybe_unused]] size_t at = 0;
            ((at = alignUp(at, alignof(A)), std::memcpy(&v, op.args.data() + at, sizeof(A)), at += sizeof(A)), ...);
        },
        values);
    return values;
}

}  // namespace listop

// The record of the call work(context, a...), which the list makes again
// when it runs.
template <auto Work, class... A>
ListOp record(A... a)
{
    ListOp op;
    op.replay = [](Context& c, const DisplayList&, const ListOp& self) {
        std::apply([&](A... v) { Work(c, v...); }, listop::unpack<A...>(self));
    };
    listop::pack(op, a...);
    return op;
}

// A list of at most this many vertices keeps them and draws them into the
// batch, in eye space like immediate mode's blocks: glyphs drawn one after
// another, each at its own matrix, become one draw. A larger list keeps them
// in a buffer of its own, drawn where they are.
constexpr size_t batchedListVertices = 4096;

struct DisplayList {
    std::vector<ListOp> ops;
    std::vector<Vertex> vertices;  // while compiled
    bool batched = false;
    std::vector<float> packed;  // a batched list's vertices, each draw's packed (packVertices)
    unsigned buffer = 0;
    // One vertex array per set of attributes the list's blocks gave, the
    // others read as current values: the set is the array's own, never
    // switched per draw.
    unsigned vertexArrays[attributeSets] = {};
    unsigned baked = 0;  // bit n: a block gave attribute set n
    // The list's draws. A block that follows the last draw in the buffer,
    // of the same kind and attribute set, with only current attributes of
    // that set given in between, extends that draw: it draws the same.
    struct Draw {
        unsigned kind;
        int first;
        int count;
        unsigned baked;
        size_t packedFirst = 0;  // where a batched list keeps the draw's vertices in `packed`
    };
    std::vector<Draw> draws;
    size_t opsAfterDraw = 0;       // ops.size() right after the last draw's op
    size_t attributeOps = 0;       // ops since that only give current attributes
    unsigned attributesGiven = 0;  // the attributes those give
};

struct Lists {
    std::map<unsigned, std::unique_ptr<DisplayList>> named;
    std::unique_ptr<DisplayList> compiling;
    unsigned compilingName = 0;
    bool compileAndExecute = false;
    int executing = 0;
    CurrentAttributes shadow{};  // the current attributes as the list being compiled leaves them
};

// ---- attribute stacks ----

struct AttribStacks {
    std::vector<std::pair<unsigned, ServerState>> server;
    std::vector<std::pair<unsigned, PixelStore>> client;
};

// ---- ES: its objects and what it was last told ----

// One variant of the fixed-function program, and what its uniforms hold.
struct EsProgram {
    unsigned program = 0;
    // Its shaders, until ES has been asked whether it built (finished).
    unsigned shaders[2] = {};
    bool finished = false;
    int locations[uniformCount] = {};
    // Each uniform's value as last given to ES, and whether it was given at
    // all (bit n: uniform n).
    uint32_t uniformValues[uniformCount][largestUniformVectors * 4] = {};
    uint32_t uniformsKnown = 0;
    Mat4 modelView{};  // the modelview uModelView holds
    bool modelViewValid = false;
    bool modelViewNormals = false;  // uModelView holds that modelview's normal matrix too
};

struct EsShadow {
    // Every variant, built with the context; the one in use.
    std::unique_ptr<EsProgram[]> programs;
    EsProgram* program = nullptr;
    bool parallelCompile = false;  // ES tells whether a program is done building without waiting for it
    unsigned streamArray = 0;
    unsigned streamBuffer = 0;
    unsigned tapArray = 0;  // TapVertex attributes from tapBuffer
    unsigned tapBuffer = 0;
    size_t streamCapacity = 0;
    size_t streamOffset = 0;
    RenderState state{};
    bool valid = false;  // state, texture, array and arrayBuffer are ES's
    unsigned texture = 0;
    unsigned array = 0;
    unsigned arrayBuffer = 0;
    // The current values ES was given for colour, normal, texture
    // coordinates (read by list draws whose blocks did not give them).
    float current[3][4] = {};
    unsigned currentKnown = 0;
    float clearColor[4] = {};
    double clearDepth = 1;
    int32_t clearStencil = 0;
    bool clearValuesKnown = false;
};

// ---- the context ----

class Context {
public:
    Context();
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    ServerState gl{};  // what the program set, as glPushAttrib keeps it
    PixelStore pixels{};
    MatrixStacks matrices;
    Immediate immediate;
    Lists lists;
    AttribStacks attribs;
    std::map<unsigned, TextureInfo> textures;
    EsShadow es;
    unsigned error = 0;
    long draws = 0;     // since takeCounters
    long vertices = 0;  // likewise
};

// The context the entry points act on (makeCurrent); none: they do nothing.
inline Context* currentContext = nullptr;

// Whether calls now go into a list: one is being compiled, and the call is
// not made by a list being run (those are not compiled again).
inline bool compilingCalls(const Context& c) { return c.lists.compiling && c.lists.executing == 0; }

// A call made while a list is being compiled goes into the list, as the
// record op; it runs now as well only in GL_COMPILE_AND_EXECUTE. True: the
// call is not to run now.
inline bool compiledOnly(Context& c, ListOp&& op)
{
    if (!compilingCalls(c)) return false;
    c.lists.compiling->ops.push_back(std::move(op));
    return !c.lists.compileAndExecute;
}

// The same for the call work(c, a...), recorded only when it is compiled:
//   if (refuseInsideBegin(c) || compiledOnly<depthFunc>(c, func)) return;
template <auto Work, class... A>
bool compiledOnly(Context& c, A... a)
{
    return compilingCalls(c) && compiledOnly(c, record<Work>(a...));
}

// ---- work the feature files share, by the file that holds it ----

// context.cpp
void setError(Context& c, unsigned error);
bool refuseInsideBegin(Context& c);  // sets GL_INVALID_OPERATION between glBegin and glEnd

// display_lists.cpp

void compileBlock(Context& c, unsigned kind);
void noteAttributeOp(Context& c, unsigned attribute);
void forgetObjects(Context& c, const DisplayList& list);

// immediate.cpp
unsigned kindOf(unsigned mode);
size_t packedFloats(unsigned given);
void packVertices(const Vertex* v, size_t n, unsigned given, std::vector<float>& out);
void batchPrimitives(Context& c, unsigned kind, const float* v, size_t n, unsigned given);
void toPrimitives(unsigned mode, const std::vector<Vertex>& v, std::vector<Vertex>& out);
void color(Context& c, float r, float g, float b, float a);
void normal(Context& c, float x, float y, float z);
void texCoord(Context& c, float s, float t);
void flush(Context& c);
bool texturing(const Context& c, const RenderState& r);  // with a complete texture bound
bool usesNormals(const RenderState& r, bool texturing);

// matrix_stacks.cpp
const std::array<float, 9>& modelViewNormals(Context& c);

// textures.cpp
bool textureComplete(const Context& c, unsigned name);
int componentsOf(int internalFormat);
int componentsOfFormat(unsigned format);
void noteLevel(Context& c, int level, int width, int height, int components);

// es_state.cpp
void makeEsObjects(Context& c);
void releaseEsObjects(Context& c);
void setUpAttributes();
// forClear: only what a clear needs; withTaps: the draw's vertices are TapVertex
// (the shader with taps).
void apply(Context& c, const RenderState& r, bool forClear = false, bool withTaps = false);
void setModelView(Context& c, const Mat4& m, bool normals);
void giveCurrentValues(Context& c, unsigned baked);
void bindEsTexture(Context& c, unsigned name);
void bindArray(Context& c, unsigned vertexArray);
void bindArrayBuffer(Context& c, unsigned buffer);

}  // namespace gl11
