// The matrix stacks (modelview, projection, texture) and the GL and GLU
// calls that load, multiply, push and pop them.

#include <GLES3/gl3.h>

#include <cstring>

#include "gl11/enums.h"
#include "gl11/gl11.h"
#include "gl11/state.h"

namespace gl11 {

namespace {

// Keeps three matrix stacks and changes the top of the one the matrix mode selects. Entry points
// that load or multiply build a whole matrix and hand it to loadMatrix or multMatrix, which change
// the top and then call matrixChanged. That carries a projection or texture matrix into the render
// state at once, while a modelview change only marks the normal matrix stale, for modelViewNormals
// to work out when next asked. Without a current context the gl and glu calls do nothing.
int stackIndex(const Context& c)
{
    // The same index picks the limit in maxStackDepth, so both arrays must keep the order
    // modelview, projection, texture.
    if (c.gl.matrixMode == GL_PROJECTION) return 1;
    if (c.gl.matrixMode == GL_TEXTURE) return 2;
    return 0;
}

Mat4& currentMatrix(Context& c) { return c.matrices.stacks[stackIndex(c)].back(); }

// Must follow each change of a top matrix, while the mode is still the one the change was made
// under.
void matrixChanged(Context& c)
{
    const int i = stackIndex(c);
    if (i == 0) c.matrices.normalsValid = false;
    if (i == 1) std::memcpy(c.gl.r.projection, c.matrices.stacks[1].back().data(), sizeof c.gl.r.projection);
    if (i == 2) std::memcpy(c.gl.r.textureMatrix, c.matrices.stacks[2].back().data(), sizeof c.gl.r.textureMatrix);
}

void matrixMode(Context& c, unsigned mode)
{
    // The mode is checked only after compiledOnly returns false, so a call that ends there raises
    // no error for a bad mode.
    if (refuseInsideBegin(c) || compiledOnly<matrixMode>(c, mode)) return;
    if (mode != GL_MODELVIEW && mode != GL_PROJECTION && mode != GL_TEXTURE) {
        setError(c, GL_INVALID_ENUM);
        return;
    }
    c.gl.matrixMode = mode;
}

void loadMatrix(Context& c, const Mat4& m)
{
    if (refuseInsideBegin(c) || compiledOnly<loadMatrix>(c, m)) return;
    currentMatrix(c) = m;
    matrixChanged(c);
}

void multMatrix(Context& c, const Mat4& m)
{
    if (refuseInsideBegin(c) || compiledOnly<multMatrix>(c, m)) return;
    // The new matrix goes on the right, so the latest call acts on a vertex first: a translation
    // followed by a scaling gives T * S, which scales and then moves.
    currentMatrix(c) = multiply(currentMatrix(c), m);
    matrixChanged(c);
}

void pushMatrix(Context& c)
{
    if (refuseInsideBegin(c) || compiledOnly<pushMatrix>(c)) return;
    auto& stack = c.matrices.stacks[stackIndex(c)];
    if (stack.size() >= maxStackDepth[stackIndex(c)]) {
        setError(c, GL_STACK_OVERFLOW);
        return;
    }
    // The copy equals the matrix beneath it, so nothing derived from the top changes and
    // matrixChanged is not needed.
    stack.push_back(stack.back());
}

void popMatrix(Context& c)
{
    if (refuseInsideBegin(c) || compiledOnly<popMatrix>(c)) return;
    auto& stack = c.matrices.stacks[stackIndex(c)];
    // The bottom matrix is never popped, so back() has an element to give.
    if (stack.size() <= 1) {
        setError(c, GL_STACK_UNDERFLOW);
        return;
    }
    stack.pop_back();
    matrixChanged(c);
}

Mat4 toMat4(const GLfloat* m)
{
    Mat4 r;
    for (int i = 0; i < 16; ++i) r[i] = m[i];
    return r;
}

}  // namespace

// The result refers to the cache itself, so a later call after a modelview change overwrites what
// an earlier caller still holds.
const std::array<float, 9>& modelViewNormals(Context& c)
{
    if (!c.matrices.normalsValid) {
        c.matrices.normals = normalMatrix(c.matrices.stacks[0].back());
        c.matrices.normalsValid = true;
    }
    return c.matrices.normals;
}

void glMatrixMode(GLenum mode) { if (Context* c = currentContext) matrixMode(*c, mode); }
void glLoadIdentity() { if (Context* c = currentContext) loadMatrix(*c, identity()); }
void glLoadMatrixf(const GLfloat* m) { if (Context* c = currentContext) loadMatrix(*c, toMat4(m)); }
void glMultMatrixf(const GLfloat* m) { if (Context* c = currentContext) multMatrix(*c, toMat4(m)); }
void glPushMatrix() { if (Context* c = currentContext) pushMatrix(*c); }
void glPopMatrix() { if (Context* c = currentContext) popMatrix(*c); }
void glTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    if (Context* c = currentContext) multMatrix(*c, translation(x, y, z));
}
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    if (Context* c = currentContext) multMatrix(*c, rotation(angle, x, y, z));
}
void glScalef(GLfloat x, GLfloat y, GLfloat z) { if (Context* c = currentContext) multMatrix(*c, scaling(x, y, z)); }
void glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar)
{
    Context* c = currentContext;
    if (!c) return;
    // Equal planes would make the projection divide by zero. The test comes before multMatrix, so
    // a refused call never reaches compiledOnly.
    if (left == right || bottom == top || zNear == zFar) setError(*c, GL_INVALID_VALUE);
    else multMatrix(*c, ortho(left, right, bottom, top, zNear, zFar));
}
void glFrustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar)
{
    Context* c = currentContext;
    if (!c) return;
    if (left == right || bottom == top || zNear <= 0 || zFar <= 0 || zNear == zFar) setError(*c, GL_INVALID_VALUE);
    else multMatrix(*c, frustum(left, right, bottom, top, zNear, zFar));
}
void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar)
{
    if (Context* c = currentContext) multMatrix(*c, perspective(fovy, aspect, zNear, zFar));
}
void gluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY, GLdouble centerZ,
               GLdouble upX, GLdouble upY, GLdouble upZ)
{
    if (Context* c = currentContext)
        multMatrix(*c, lookAt(eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ));
}
void gluOrtho2D(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top)
{
    gl11::glOrtho(left, right, bottom, top, -1, 1);
}

}  // namespace gl11
