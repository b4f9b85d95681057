// Queries: GL's error flag and the values glGet* reads.

#include <GLES3/gl3.h>

#include <cmath>
#include <initializer_list>
#include <utility>

#include "gl11/enums.h"
#include "gl11/gl11.h"
#include "gl11/state.h"

namespace gl11 {

namespace {

// Answers GL's queries from the state kept in the context, turning to ES only for its own error
// flag and the texture size limit. The glGet calls share one path: get writes the values as
// doubles with their count, and each caller converts that many to its own type. Doubles hold the
// floats, enums and 32-bit integers involved exactly, so precision is lost only in the caller's
// conversion. When a query is refused or the name is unknown, the client's array is left as it
// was.
unsigned getError(Context& c)
{
    // Between glBegin and glEnd the query is itself an error: it returns no error now, and the
    // invalid operation is left for a later call to report.
    if (c.immediate.inBegin) {
        setError(c, GL_INVALID_OPERATION);
        return GL_NO_ERROR;
    }
    // The context's own error goes first and is cleared as it is read. An ES error pending at the
    // same time stays in ES until the next call.
    if (c.error != GL_NO_ERROR) return std::exchange(c.error, GL_NO_ERROR);
    return ::glGetError();
}

// The array must hold 16 doubles, the size of a matrix. False means an unknown name; a call
// refused inside glBegin returns true with a count of 0, so the caller copies nothing.
bool get(Context& c, unsigned pname, double* out, int& count)
{
    if (refuseInsideBegin(c)) {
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
    const RenderState& r = c.gl.r;
    switch (pname) {
    case GL_MODELVIEW_MATRIX: putFloats(c.matrices.stacks[0].back().data(), 16); return true;
    case GL_PROJECTION_MATRIX: putFloats(c.matrices.stacks[1].back().data(), 16); return true;
    case GL_TEXTURE_MATRIX: putFloats(c.matrices.stacks[2].back().data(), 16); return true;
    case GL_MATRIX_MODE: put({static_cast<double>(c.gl.matrixMode)}); return true;
    // The depth counts the current matrix too, so it stays at least 1, whereas the attribute
    // stacks below count only saved entries and can give 0.
    case GL_MODELVIEW_STACK_DEPTH: put({static_cast<double>(c.matrices.stacks[0].size())}); return true;
    case GL_PROJECTION_STACK_DEPTH: put({static_cast<double>(c.matrices.stacks[1].size())}); return true;
    case GL_TEXTURE_STACK_DEPTH: put({static_cast<double>(c.matrices.stacks[2].size())}); return true;
    case GL_MAX_MODELVIEW_STACK_DEPTH: put({static_cast<double>(maxStackDepth[0])}); return true;
    case GL_MAX_PROJECTION_STACK_DEPTH: put({static_cast<double>(maxStackDepth[1])}); return true;
    case GL_MAX_TEXTURE_STACK_DEPTH: put({static_cast<double>(maxStackDepth[2])}); return true;
    case GL_MAX_ATTRIB_STACK_DEPTH:
    case GL_MAX_CLIENT_ATTRIB_STACK_DEPTH: put({static_cast<double>(maxAttribDepth)}); return true;
    case GL_ATTRIB_STACK_DEPTH: put({static_cast<double>(c.attribs.server.size())}); return true;
    case GL_CLIENT_ATTRIB_STACK_DEPTH: put({static_cast<double>(c.attribs.client.size())}); return true;
    case GL_MAX_LIGHTS: put({maxLights}); return true;
    case GL_MAX_LIST_NESTING: put({maxListNesting}); return true;
    case GL_CURRENT_COLOR: putFloats(c.gl.color, 4); return true;
    case GL_CURRENT_NORMAL: putFloats(c.gl.normal, 3); return true;
    // Only s and t are kept; r and q are reported as 0 and 1.
    case GL_CURRENT_TEXTURE_COORDS: put({c.gl.texCoord[0], c.gl.texCoord[1], 0, 1}); return true;
    case GL_VIEWPORT: put({double(r.viewport[0]), double(r.viewport[1]), double(r.viewport[2]), double(r.viewport[3])}); return true;
    case GL_TEXTURE_BINDING_2D: put({static_cast<double>(r.texture)}); return true;
    case GL_DEPTH_FUNC: put({static_cast<double>(r.depthFunc)}); return true;
    case GL_DEPTH_WRITEMASK: put({static_cast<double>(r.depthMask)}); return true;
    case GL_BLEND_SRC: put({static_cast<double>(r.blendSrc)}); return true;
    case GL_BLEND_DST: put({static_cast<double>(r.blendDst)}); return true;
    case GL_COLOR_CLEAR_VALUE: putFloats(c.gl.clearColor, 4); return true;
    case GL_DEPTH_CLEAR_VALUE: put({c.gl.clearDepth}); return true;
    case GL_SHADE_MODEL: put({static_cast<double>(c.gl.shadeModel)}); return true;
    case GL_LIST_INDEX: put({static_cast<double>(c.lists.compiling ? c.lists.compilingName : 0)}); return true;
    case GL_LIST_MODE:
        put({static_cast<double>(c.lists.compiling ? (c.lists.compileAndExecute ? GL_COMPILE_AND_EXECUTE : GL_COMPILE) : 0)});
        return true;
    case GL_MAX_TEXTURE_SIZE: {
        // The leading :: matters: without it the name would find this namespace's glGetIntegerv,
        // which calls get again without end.
        GLint size = 0;
        ::glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
        put({static_cast<double>(size)});
        return true;
    }
    default: break;
    }
    // The six unpack names are consecutive, so the distance from the first is the index:
    // GL_UNPACK_ALIGNMENT reads unpack[5]. The pack names below work alike.
    if (pname >= GL_UNPACK_SWAP_BYTES && pname <= GL_UNPACK_ALIGNMENT) {
        put({static_cast<double>(c.pixels.unpack[pname - GL_UNPACK_SWAP_BYTES])});
        return true;
    }
    if (pname >= GL_PACK_SWAP_BYTES && pname <= GL_PACK_ALIGNMENT) {
        put({static_cast<double>(c.pixels.pack[pname - GL_PACK_SWAP_BYTES])});
        return true;
    }
    setError(c, GL_INVALID_ENUM);
    count = 0;
    return false;
}

// GL's conversion of a colour, normal or depth value to an integer: -1..1 onto the
// whole range of GLint, to the nearest integer, a tie going towards zero (so
// that 0 stays 0, where the mapping gives -0.5).
GLint colorToInteger(double c)
{
    // 1 gives 2147483647, -1 gives -2147483648, and 0.5 gives 1073741823.25, which rounds to
    // 1073741823.
    const double exact = (4294967295.0 * c - 1) / 2;
    const double v = exact >= 0 ? std::ceil(exact - 0.5) : -std::ceil(-exact - 0.5);
    // A value outside -1..1 would overflow the cast, so it is held to the ends of the range: 2
    // gives 2147483647.
    return static_cast<GLint>(std::fmax(-2147483648.0, std::fmin(2147483647.0, v)));
}

}  // namespace

GLenum glGetError()
{
    Context* c = currentContext;
    return c ? getError(*c) : GL_NO_ERROR;
}

void glGetDoublev(GLenum pname, GLdouble* params)
{
    double v[16];
    int n = 0;
    Context* c = currentContext;
    if (!c || !get(*c, pname, v, n)) return;
    for (int i = 0; i < n; ++i) params[i] = v[i];
}

void glGetFloatv(GLenum pname, GLfloat* params)
{
    double v[16];
    int n = 0;
    Context* c = currentContext;
    if (!c || !get(*c, pname, v, n)) return;
    for (int i = 0; i < n; ++i) params[i] = static_cast<GLfloat>(v[i]);
}

void glGetIntegerv(GLenum pname, GLint* params)
{
    double v[16];
    int n = 0;
    Context* c = currentContext;
    if (!c || !get(*c, pname, v, n)) return;
    // These four are scaled to the integer range; the rest are rounded, so a matrix element of 2.5
    // becomes 3.
    const bool colour = pname == GL_CURRENT_COLOR || pname == GL_CURRENT_NORMAL || pname == GL_COLOR_CLEAR_VALUE || pname == GL_DEPTH_CLEAR_VALUE;
    for (int i = 0; i < n; ++i) params[i] = colour ? colorToInteger(v[i]) : static_cast<GLint>(std::lround(v[i]));
}

}  // namespace gl11
