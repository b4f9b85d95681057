#pragma once

// The layer's state for one ES context and the work of each entry point.
// Internal to gl11: this header and context.cpp see ES's names, never the
// layer's own gl* names, so a call here can only mean ES.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "gl11/matrix.h"

namespace gl11 {

// A vertex as the shader takes it: eye space in the streaming buffer, object
// space in a display list's buffer.
struct Vertex {
    float position[4];
    float normal[3];
    float color[4];
    float texCoord[2];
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
    LightState lights[8];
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

struct TextureInfo {
    int32_t components = 4;
    int32_t width[16] = {};
    int32_t height[16] = {};
    uint32_t levels = 0;  // bit n: level n has an image
    uint32_t minFilter = 0x2702;  // GL_NEAREST_MIPMAP_LINEAR
};

struct DisplayList {
    std::vector<std::function<void()>> ops;
    std::vector<Vertex> vertices;
    unsigned buffer = 0;
    // One vertex array per set of attributes the list's blocks gave (index:
    // 1 colour, 2 normal, 4 texture coordinates), the others read as current
    // values: the set is the array's own, never switched per draw.
    unsigned vertexArrays[8] = {};
    unsigned baked = 0;  // bit n: a block gave attribute set n
    // The list's draws. A block that follows the last draw in the buffer,
    // of the same kind and attribute set, with only current attributes of
    // that set given in between, extends that draw: it draws the same.
    struct Draw {
        unsigned kind;
        int first;
        int count;
        unsigned baked;
    };
    std::vector<Draw> draws;
    size_t opsAfterDraw = 0;       // ops.size() right after the last draw's op
    size_t attributeOps = 0;       // ops since that only give current attributes
    unsigned attributesGiven = 0;  // the attributes those give
};

class Context {
public:
    Context();
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    void begin(unsigned mode);
    void end();
    void vertex(float x, float y, float z);
    void normal(float x, float y, float z);
    void texCoord(float s, float t);
    void color(float r, float g, float b, float a);

    void matrixMode(unsigned mode);
    void loadMatrix(const Mat4& m);
    void multMatrix(const Mat4& m);
    void pushMatrix();
    void popMatrix();
    void loadIdentity() { loadMatrix(identity()); }

    unsigned genLists(int range);
    void newList(unsigned list, unsigned mode);
    void endList();
    void callList(unsigned list);
    void deleteLists(unsigned list, int range);

    void setEnabled(unsigned cap, bool on);
    bool isEnabled(unsigned cap);
    void light(unsigned light, unsigned pname, const float* params);
    void lightModel(unsigned pname, int param);
    void material(unsigned face, unsigned pname, const float* params);
    void texGen(unsigned coord, unsigned pname, int param);
    void texEnv(unsigned target, unsigned pname, int param);
    void shadeModel(unsigned mode);
    void hint(unsigned target, unsigned mode);
    void blendFunc(unsigned src, unsigned dst);
    void depthFunc(unsigned func);
    void depthMask(bool flag);
    void clearColor(float r, float g, float b, float a);
    void clearDepth(double depth);
    void clearStencil(int s);
    void clear(unsigned mask);
    void viewport(int x, int y, int width, int height);

    void pushAttrib(unsigned mask);
    void popAttrib();
    void pushClientAttrib(unsigned mask);
    void popClientAttrib();
    void pixelStore(unsigned pname, int param);

    void genTextures(int n, unsigned* names);
    void deleteTextures(int n, const unsigned* names);
    void bindTexture(unsigned target, unsigned name);
    void texParameter(unsigned target, unsigned pname, int param);
    void texImage2D(unsigned target, int level, int internalFormat, int width, int height, int border, unsigned format,
                    unsigned type, const void* pixels);
    int build2DMipmaps(unsigned target, int components, int width, int height, unsigned format, unsigned type,
                       const void* data);
    void copyTexImage2D(unsigned target, int level, unsigned internalFormat, int x, int y, int width, int height,
                        int border);
    void copyTexSubImage2D(unsigned target, int level, int xoffset, int yoffset, int x, int y, int width,
                           int height);
    void readPixels(int x, int y, int width, int height, unsigned format, unsigned type, void* pixels);

    unsigned getError();
    void raise(unsigned error) { setError(error); }
    // Writes the value of pname as doubles; false for a name not covered.
    bool get(unsigned pname, double* out, int& count);
    void flushCommands();
    void flush();

    long takeDraws() { return std::exchange(draws_, 0); }
    long takeVertices() { return std::exchange(vertices_, 0); }

private:
    template <class Op>
    bool compiledOnly(Op&& op);
    bool refuseInsideBegin();
    void noteAttributeOp(unsigned attribute);
    void setError(unsigned error);

    Mat4& currentMatrix() { return stacks_[stackIndex()].back(); }
    int stackIndex() const;
    void matrixChanged();
    const std::array<float, 9>& modelViewNormals();

    void submit(unsigned kind);
    void drawList(DisplayList* list, unsigned kind, int first, int count, unsigned baked);
    bool texturing(const RenderState& r) const;
    bool usesNormals(const RenderState& r, bool texturing) const;
    void drawnPart(const RenderState& r, RenderState& out) const;
    bool drawSame(const RenderState& a, const RenderState& b);
    void apply(const RenderState& state, bool forClear = false);
    void uploadUniforms(const RenderState& state, bool texturing);
    bool uniformChanged(int uniform, const void* value, size_t bytes);
    void setModelView(const Mat4& m, bool normals);
    void bindEsTexture(unsigned name);
    void bindArray(unsigned vertexArray);
    void bindArrayBuffer(unsigned buffer);
    void forgetObjects(const DisplayList& list);
    bool textureComplete(unsigned name) const;
    std::vector<uint8_t> unpackImage(int width, int height, unsigned format, const void* pixels) const;
    void uploadLevel(int level, int components, int width, int height, const uint8_t* tight, int tightComponents);
    int componentsOf(int internalFormat) const;
    int componentsOfFormat(unsigned format) const;

    ServerState s_{};
    std::vector<std::pair<unsigned, ServerState>> attribStack_;
    PixelStore pixels_{};
    std::vector<std::pair<unsigned, PixelStore>> clientStack_;
    std::vector<Mat4> stacks_[3];
    bool normalsValid_ = false;
    std::array<float, 9> normals_{};
    unsigned error_ = 0;

    // Immediate mode: the block between glBegin and glEnd, and the vertices
    // waiting to be drawn with the render state they share.
    bool inBegin_ = false;
    unsigned beginMode_ = 0;
    std::vector<Vertex> block_;
    unsigned blockSet_ = 0;  // attributes given inside the block (1 colour, 2 normal, 4 texture)
    std::vector<Vertex> pending_;
    unsigned pendingKind_ = 0;
    RenderState pendingState_{};
    RenderState pendingDrawn_{};  // the part of pendingState_ a draw shows
    bool pendingDrawnValid_ = false;
    RenderState drawnScratch_{};

    // Display lists.
    std::map<unsigned, std::unique_ptr<DisplayList>> lists_;
    std::unique_ptr<DisplayList> compiling_;
    unsigned compilingName_ = 0;
    bool compileAndExecute_ = false;
    int executing_ = 0;
    struct Shadow {
        float color[4];
        float normal[3];
        float texCoord[2];
    } shadow_{};  // the current attributes as the list being compiled leaves them

    std::map<unsigned, TextureInfo> textures_;

    // ES objects and what ES was last told.
    unsigned program_ = 0;
    unsigned streamArray_ = 0;
    unsigned streamBuffer_ = 0;
    size_t streamCapacity_ = 0;
    size_t streamOffset_ = 0;
    int uniforms_[64] = {};
    // Each uniform's value as last given to ES (up to 33 vec4), and whether
    // it was given at all.
    uint32_t uniformValues_[8][33 * 4] = {};
    uint32_t uniformsKnown_ = 0;
    Mat4 uploadedModelView_{};
    bool uploadedModelViewValid_ = false;
    bool uploadedNormalsCurrent_ = false;  // uNormalMatrix is that of uploadedModelView_
    RenderState es_{};
    bool esValid_ = false;
    unsigned esTexture_ = 0;
    unsigned esArray_ = 0;
    unsigned esArrayBuffer_ = 0;
    // The current values ES was given for colour, normal, texture
    // coordinates (read by list draws whose blocks did not give them).
    float esCurrent_[3][4] = {};
    unsigned esCurrentKnown_ = 0;
    float esClearColor_[4] = {};
    double esClearDepth_ = 1;
    int32_t esClearStencil_ = 0;
    bool clearValuesKnown_ = false;
    long draws_ = 0;
    long vertices_ = 0;
};

}  // namespace gl11
