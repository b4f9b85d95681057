// The GL and GLU entry points of the layer: each hands its call to the
// current context.

#include <cmath>

#include "gl11/context.h"
#include "gl11/enums.h"
#include "gl11/gl11.h"

namespace gl11 {

namespace {

// The context the entry points below act on, null until makeCurrent sets it. It is one plain
// pointer for the whole process, not one per thread, and it does not own what it points to. While
// it is null the calls do nothing or return a neutral value.
Context* current = nullptr;

// GL's conversion of a colour, normal or depth value to an integer: -1..1 onto the
// whole range of GLint.
GLint colorToInteger(double c)
{
    // The scale is 2^32 - 1 wide and shifted by one half, so both ends land exactly: 1 gives
    // (4294967295 - 1) / 2 = 2147483647 and -1 gives -4294967296 / 2 = -2147483648. Zero gives
    // -0.5, which std::round takes away from zero to -1.
    const double v = std::round((4294967295.0 * c - 1) / 2);
    // Current colours and normals may lie outside -1..1, and casting a double beyond GLint's range
    // is undefined, so the clamp must come before the cast: 2 gives 4294967295 and is cut to
    // 2147483647. std::fmin passes over a NaN, so that too comes out as 2147483647.
    return static_cast<GLint>(std::fmax(-2147483648.0, std::fmin(2147483647.0, v)));
}

// Reads exactly sixteen floats in the order given, without transposing, so m must point to that
// many.
Mat4 toMat4(const GLfloat* m)
{
    Mat4 r;
    for (int i = 0; i < 16; ++i) r[i] = m[i];
    return r;
}

}  // namespace

// Pastes the call after current->, so its name is looked up in Context while its arguments are
// looked up at the entry point. The arguments are evaluated only when there is a context: without
// one, toMat4 or v[0] never touches the caller's pointer. The do/while makes the whole a single
// statement, usable in an unbraced if/else.
#define WITH_CONTEXT(call)            \
    do {                              \
        if (current) current->call;   \
    } while (0)

// The caller owns the result and gives it back through destroyContext. It is not made current
// here; makeCurrent must follow before any gl call has an effect.
Context* createContext() { return new Context(); }
void destroyContext(Context* context)
{
    // Clearing the pointer before the delete turns later gl calls into no-ops instead of uses of a
    // freed object. A null context passes through harmlessly, since deleting null does nothing.
    if (current == context) current = nullptr;
    delete context;
}
void makeCurrent(Context* context) { current = context; }
// Goes to flush(), whereas glFlush goes to flushCommands().
void flushPending() { WITH_CONTEXT(flush()); }
// Reading also resets: takeDraws and takeVertices swap their counts for 0, so two calls in a row
// report only what happened between them.
Counters takeCounters()
{
    if (!current) return {};
    return {current->takeDraws(), current->takeVertices()};
}

void glBegin(GLenum mode) { WITH_CONTEXT(begin(mode)); }
void glEnd() { WITH_CONTEXT(end()); }
void glVertex2f(GLfloat x, GLfloat y) { WITH_CONTEXT(vertex(x, y, 0)); }
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) { WITH_CONTEXT(vertex(x, y, z)); }
void glNormal3f(GLfloat x, GLfloat y, GLfloat z) { WITH_CONTEXT(normal(x, y, z)); }
void glTexCoord2f(GLfloat s, GLfloat t) { WITH_CONTEXT(texCoord(s, t)); }
// Alpha is set to 1, not kept from an earlier glColor4f.
void glColor3f(GLfloat r, GLfloat g, GLfloat b) { WITH_CONTEXT(color(r, g, b, 1)); }
void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { WITH_CONTEXT(color(r, g, b, a)); }
void glColor4ubv(const GLubyte* v)
{
    // The float divisor keeps this from being integer division: 128 / 255.0f is about 0.502, where
    // 128 / 255 would be 0.
    WITH_CONTEXT(color(v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f));
}

void glMatrixMode(GLenum mode) { WITH_CONTEXT(matrixMode(mode)); }
void glLoadIdentity() { WITH_CONTEXT(loadIdentity()); }
void glLoadMatrixf(const GLfloat* m) { WITH_CONTEXT(loadMatrix(toMat4(m))); }
void glMultMatrixf(const GLfloat* m) { WITH_CONTEXT(multMatrix(toMat4(m))); }
void glPushMatrix() { WITH_CONTEXT(pushMatrix()); }
void glPopMatrix() { WITH_CONTEXT(popMatrix()); }
// Translation, rotation and scaling have no path of their own: each builds a matrix and goes
// through multMatrix, just as glMultMatrixf does.
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) { WITH_CONTEXT(multMatrix(translation(x, y, z))); }
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) { WITH_CONTEXT(multMatrix(rotation(angle, x, y, z))); }
void glScalef(GLfloat x, GLfloat y, GLfloat z) { WITH_CONTEXT(multMatrix(scaling(x, y, z))); }
void glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar)
{
    if (!current) return;
    // An orthographic matrix divides by right - left, top - bottom and zFar - zNear, so equal
    // planes are refused first. The error is recorded and the current matrix stays as it was.
    if (left == right || bottom == top || zNear == zFar) current->raise(GL_INVALID_VALUE);
    else current->multMatrix(ortho(left, right, bottom, top, zNear, zFar));
}
void glFrustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar)
{
    if (!current) return;
    // Besides the equal planes, both depths must lie in front of the eye, so zero and negative
    // distances are refused too.
    if (left == right || bottom == top || zNear <= 0 || zFar <= 0 || zNear == zFar) current->raise(GL_INVALID_VALUE);
    else current->multMatrix(frustum(left, right, bottom, top, zNear, zFar));
}
void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar)
{
    WITH_CONTEXT(multMatrix(perspective(fovy, aspect, zNear, zFar)));
}
void gluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY, GLdouble centerZ,
               GLdouble upX, GLdouble upY, GLdouble upZ)
{
    WITH_CONTEXT(multMatrix(lookAt(eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ)));
}
void gluOrtho2D(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top)
{
    // Going through glOrtho brings its check of the four sides; the depths -1 and 1 always differ.
    glOrtho(left, right, bottom, top, -1, 1);
}

// Zero is never a valid list name, so it tells the caller that nothing was reserved.
GLuint glGenLists(GLsizei range) { return current ? current->genLists(range) : 0; }
void glNewList(GLuint list, GLenum mode) { WITH_CONTEXT(newList(list, mode)); }
void glEndList() { WITH_CONTEXT(endList()); }
void glCallList(GLuint list) { WITH_CONTEXT(callList(list)); }
void glDeleteLists(GLuint list, GLsizei range) { WITH_CONTEXT(deleteLists(list, range)); }

void glEnable(GLenum cap) { WITH_CONTEXT(setEnabled(cap, true)); }
void glDisable(GLenum cap) { WITH_CONTEXT(setEnabled(cap, false)); }
GLboolean glIsEnabled(GLenum cap) { return current && current->isEnabled(cap) ? GL_TRUE : GL_FALSE; }
// The first light is Context's method, the second the parameter of this function.
void glLightfv(GLenum light, GLenum pname, const GLfloat* params) { WITH_CONTEXT(light(light, pname, params)); }
void glLightModeli(GLenum pname, GLint param) { WITH_CONTEXT(lightModel(pname, param)); }
void glMaterialfv(GLenum face, GLenum pname, const GLfloat* params) { WITH_CONTEXT(material(face, pname, params)); }
void glMateriali(GLenum face, GLenum pname, GLint param)
{
    // Only the shininess is a single value; the other names take four.
    const GLfloat value = static_cast<GLfloat>(param);
    if (!current) return;
    // material() gets only a pointer and cannot tell that a single float stands behind it, so the
    // names that take four values must be stopped here.
    if (pname != GL_SHININESS) current->raise(GL_INVALID_ENUM);
    else current->material(face, pname, &value);
}
void glTexGeni(GLenum coord, GLenum pname, GLint param) { WITH_CONTEXT(texGen(coord, pname, param)); }
void glTexEnvi(GLenum target, GLenum pname, GLint param) { WITH_CONTEXT(texEnv(target, pname, param)); }
void glShadeModel(GLenum mode) { WITH_CONTEXT(shadeModel(mode)); }
void glHint(GLenum target, GLenum mode) { WITH_CONTEXT(hint(target, mode)); }
void glBlendFunc(GLenum sfactor, GLenum dfactor) { WITH_CONTEXT(blendFunc(sfactor, dfactor)); }
void glDepthFunc(GLenum func) { WITH_CONTEXT(depthFunc(func)); }
void glDepthMask(GLboolean flag) { WITH_CONTEXT(depthMask(flag != GL_FALSE)); }
void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) { WITH_CONTEXT(clearColor(r, g, b, a)); }
void glClearDepth(GLclampd depth) { WITH_CONTEXT(clearDepth(depth)); }
void glClearStencil(GLint s) { WITH_CONTEXT(clearStencil(s)); }
void glClear(GLbitfield mask) { WITH_CONTEXT(clear(mask)); }
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) { WITH_CONTEXT(viewport(x, y, width, height)); }

void glPushAttrib(GLbitfield mask) { WITH_CONTEXT(pushAttrib(mask)); }
void glPopAttrib() { WITH_CONTEXT(popAttrib()); }
void glPushClientAttrib(GLbitfield mask) { WITH_CONTEXT(pushClientAttrib(mask)); }
void glPopClientAttrib() { WITH_CONTEXT(popClientAttrib()); }
void glPixelStorei(GLenum pname, GLint param) { WITH_CONTEXT(pixelStore(pname, param)); }

void glGenTextures(GLsizei n, GLuint* textures) { WITH_CONTEXT(genTextures(n, textures)); }
void glDeleteTextures(GLsizei n, const GLuint* textures) { WITH_CONTEXT(deleteTextures(n, textures)); }
void glBindTexture(GLenum target, GLuint texture) { WITH_CONTEXT(bindTexture(target, texture)); }
void glTexParameteri(GLenum target, GLenum pname, GLint param) { WITH_CONTEXT(texParameter(target, pname, param)); }
void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const GLvoid* pixels)
{
    WITH_CONTEXT(texImage2D(target, level, internalFormat, width, height, border, format, type, pixels));
}
GLint gluBuild2DMipmaps(GLenum target, GLint components, GLint width, GLint height, GLenum format, GLenum type,
                        const void* data)
{
    // Without a context this returns 0, which is also GLU's value for success.
    return current ? current->build2DMipmaps(target, components, width, height, format, type, data) : 0;
}
void glCopyTexImage2D(GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y, GLsizei width,
                      GLsizei height, GLint border)
{
    WITH_CONTEXT(copyTexImage2D(target, level, internalFormat, x, y, width, height, border));
}
void glCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width,
                         GLsizei height)
{
    WITH_CONTEXT(copyTexSubImage2D(target, level, xoffset, yoffset, x, y, width, height));
}
void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid* pixels)
{
    WITH_CONTEXT(readPixels(x, y, width, height, format, type, pixels));
}

GLenum glGetError() { return current ? current->getError() : GL_NO_ERROR; }

void glGetDoublev(GLenum pname, GLdouble* params)
{
    double v[16];
    int n = 0;
    // v has room for a 4x4 matrix, the largest answer. The caller's array is written only after
    // get succeeds, and then only its first n values.
    if (!current || !current->get(pname, v, n)) return;
    for (int i = 0; i < n; ++i) params[i] = v[i];
}

void glGetFloatv(GLenum pname, GLfloat* params)
{
    double v[16];
    int n = 0;
    if (!current || !current->get(pname, v, n)) return;
    for (int i = 0; i < n; ++i) params[i] = static_cast<GLfloat>(v[i]);
}

void glGetIntegerv(GLenum pname, GLint* params)
{
    double v[16];
    int n = 0;
    if (!current || !current->get(pname, v, n)) return;
    // These values live in a unit range, where plain rounding would leave little but 0 and 1. They
    // are spread over the integer range instead: a clear depth of 1 reads back as 2147483647.
    const bool colour = pname == GL_CURRENT_COLOR || pname == GL_CURRENT_NORMAL || pname == GL_COLOR_CLEAR_VALUE || pname == GL_DEPTH_CLEAR_VALUE;
    // The rest is rounded to nearest with halves away from zero, not cut off: a matrix element of
    // 0.7 reads as 1 and -2.5 as -3.
    for (int i = 0; i < n; ++i) params[i] = colour ? colorToInteger(v[i]) : static_cast<GLint>(std::lround(v[i]));
}

void glFlush() { WITH_CONTEXT(flushCommands()); }

}  // namespace gl11
