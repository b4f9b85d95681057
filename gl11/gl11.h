#pragma once

// gl11: the OpenGL 1.1 and GLU calls the demo makes, with GL 1.1's meaning,
// drawn through OpenGL ES 3.0 (WebGL 2 in a browser, EGL natively).
//
// Names. Every entry point keeps its GL or GLU name but lives in namespace
// gl11 (gl11::glBegin, gl11::gluPerspective), so the layer and a real libGL
// link into one process without a clash: the tests draw the same pictures
// through both. gl11/gl.h maps the standard names onto these for a build that
// uses the layer in place of libGL (#define glBegin gl11::glBegin, ...).
//
// What it covers, call by call (the demo's whole use of GL 1.1 and GLU, bar
// the tessellator, plus a few close companions marked *):
//   primitives   glBegin glEnd (POINTS LINES LINE_STRIP LINE_LOOP TRIANGLES
//                TRIANGLE_STRIP TRIANGLE_FAN QUADS QUAD_STRIP POLYGON), glVertex2f
//                glVertex3f glNormal3f glTexCoord2f glColor3f glColor4f glColor4ubv
//   matrices     glMatrixMode (MODELVIEW PROJECTION TEXTURE) glLoadIdentity
//                glLoadMatrixf glMultMatrixf glPushMatrix glPopMatrix glTranslatef
//                glRotatef glScalef glOrtho glFrustum* gluPerspective gluLookAt
//                gluOrtho2D*
//   lists        glGenLists glNewList (COMPILE, COMPILE_AND_EXECUTE) glEndList
//                glCallList glDeleteLists; any of these calls may be compiled
//   state        glEnable glDisable glIsEnabled* (LIGHTING LIGHT0..7 NORMALIZE
//                TEXTURE_2D TEXTURE_GEN_S/T BLEND DEPTH_TEST CULL_FACE),
//                glLightfv (AMBIENT DIFFUSE SPECULAR POSITION; directional and
//                positional), glLightModeli (TWO_SIDE), glMaterialfv glMateriali
//                (AMBIENT DIFFUSE SPECULAR EMISSION SHININESS AMBIENT_AND_DIFFUSE,
//                FRONT BACK FRONT_AND_BACK), glTexGeni (SPHERE_MAP), glTexEnvi*
//                (MODULATE REPLACE), glShadeModel (SMOOTH), glHint, glBlendFunc,
//                glDepthFunc glDepthMask*, glClearColor glClearDepth glClearStencil
//                glClear glViewport
//   stacks       glPushAttrib glPopAttrib (CURRENT ENABLE LIGHTING COLOR_BUFFER
//                DEPTH_BUFFER TRANSFORM TEXTURE VIEWPORT POLYGON HINT bits),
//                glPushClientAttrib glPopClientAttrib (CLIENT_PIXEL_STORE_BIT),
//                glPixelStorei (PACK/UNPACK ALIGNMENT ROW_LENGTH SKIP_ROWS
//                SKIP_PIXELS SWAP_BYTES LSB_FIRST)
//   textures     glGenTextures glDeleteTextures glBindTexture glTexParameteri
//                glTexImage2D (RGB, RGBA of unsigned bytes; GL_CLAMP stands as
//                CLAMP_TO_EDGE) gluBuild2DMipmaps (GLU's texels: other sides
//                rescaled to the nearest power of two by GLU's box filter, then
//                halved 2 x 2, rounded as GLU rounds); a texture without all
//                the levels its filter needs turns texturing off, as in GL 1.1
//   framebuffer  glCopyTexImage2D glCopyTexSubImage2D glReadPixels (RGBA bytes)
//   queries      glGetError glGetFloatv glGetDoublev glGetIntegerv (matrices,
//                matrix mode, stack depths, current colour/normal/texture
//                coordinates, viewport, MAX_TEXTURE_SIZE, TEXTURE_BINDING_2D,
//                pixel-store values), glFlush
// Errors are GL's: the same calls that set an error in GL 1.1 set it here
// (a call between glBegin and glEnd that GL refuses there, a stack over- or
// underflow, a bad enum or value), and glGetError returns them.
//
// How. Vertices go into a streaming vertex buffer, already in eye space, so
// glBegin blocks batch into one draw (one buffer upload) while the state a
// draw shows stays the same: matrices and current attributes between blocks
// do not break a batch, nor does state whose feature is off (a light's or a
// material's values with lighting off, a light that is off, the back material
// with one-sided lighting, the bound texture, its environment and matrix
// with texturing off, the blend function with blending off, the depth
// function and mask with the depth test off). Every primitive becomes
// triangles, lines or points. Display lists are static vertex buffers plus
// the state calls compiled into them; a list's consecutive blocks of one kind
// that give the same attributes are one draw. The fixed-function state is
// the uniforms of one shader program, lit per vertex as GL 1.1 lights
// (infinite viewer, two-sided lighting choosing by the window-space facing),
// packed into a few uniforms that are given to ES only when they changed and
// only where the draw reads them; ES state, binds and clear values likewise.
// Per demo frame that is about 100 draws and 400 ES calls in all
// (bench/gl11_bench.cpp counts them).
//
// Quads split into triangles along the diagonal Mesa uses; where a quad
// crosses the edge of the view, Mesa's clipper blends its attributes a little
// otherwise.
//
// What it does not cover: the GLU tessellator (letters arrive as meshes),
// gluBuild2DMipmaps of images larger than GL_MAX_TEXTURE_SIZE (GLU shrinks them),
// vertex arrays, colour material, flat shading, fog, alpha and stencil tests,
// spot lights and attenuation (glLightf), local viewer, texture generation
// other than the sphere map, the texture border, textures other than 2D
// RGB/RGBA bytes, texture parameters kept by glPushAttrib (only the binding),
// glMaterial between glBegin and glEnd (it applies to the whole block),
// glCallLists, selection and feedback, accumulation, line and point sizes and
// stipples. Such calls, enums and values set GL_INVALID_ENUM. In a display
// list, a block that gives an attribute after its first vertex gives the
// vertices before it the value current when the list was compiled, not when
// it runs.

namespace gl11 {

using GLenum = unsigned int;
using GLboolean = unsigned char;
using GLbitfield = unsigned int;
using GLbyte = signed char;
using GLshort = short;
using GLint = int;
using GLsizei = int;
using GLubyte = unsigned char;
using GLushort = unsigned short;
using GLuint = unsigned int;
using GLfloat = float;
using GLclampf = float;
using GLdouble = double;
using GLclampd = double;
using GLvoid = void;

// The layer's state for one ES context: made and used while that context is
// current. Entry points act on the context made current with makeCurrent.
class Context;
Context* createContext();
void destroyContext(Context* context);
void makeCurrent(Context* context);
// The current context's shader programs are built with it, but ES is asked
// whether each built (and where its uniforms are, which waits for it) only
// when a draw first needs it, or here: up to `most` of those ES is done with
// (where ES can tell, KHR_parallel_shader_compile; else simply the next
// ones). Whether any is left to ask after.
bool finishPrograms(int most);
// How the layer tells a lost ES context (a browser's WebGL context taken
// away, which it learns of only later, by an event) from a fault of its own
// where a program says it did not build: a lost context says so of every
// program. None: a program that does not build is always the layer's fault.
void setContextLostQuery(bool (*isLost)());

// Draws the immediate-mode vertices gathered so far (glFlush, glReadPixels
// and the copies do so themselves).
void flushPending();

// How the last frames went: draws issued and vertices drawn (streamed or
// from lists) since the counters were last read.
struct Counters {
    long draws = 0;
    long vertices = 0;
};
Counters takeCounters();

void glBegin(GLenum mode);
void glEnd();
void glVertex2f(GLfloat x, GLfloat y);
void glVertex3f(GLfloat x, GLfloat y, GLfloat z);
void glNormal3f(GLfloat x, GLfloat y, GLfloat z);
void glTexCoord2f(GLfloat s, GLfloat t);
void glColor3f(GLfloat r, GLfloat g, GLfloat b);
void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void glColor4ubv(const GLubyte* v);

void glMatrixMode(GLenum mode);
void glLoadIdentity();
void glLoadMatrixf(const GLfloat* m);
void glMultMatrixf(const GLfloat* m);
void glPushMatrix();
void glPopMatrix();
void glTranslatef(GLfloat x, GLfloat y, GLfloat z);
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z);
void glScalef(GLfloat x, GLfloat y, GLfloat z);
void glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar);
void glFrustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar);
void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar);
void gluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY, GLdouble centerZ,
               GLdouble upX, GLdouble upY, GLdouble upZ);
void gluOrtho2D(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top);

GLuint glGenLists(GLsizei range);
void glNewList(GLuint list, GLenum mode);
void glEndList();
void glCallList(GLuint list);
void glDeleteLists(GLuint list, GLsizei range);

void glEnable(GLenum cap);
void glDisable(GLenum cap);
GLboolean glIsEnabled(GLenum cap);
void glLightfv(GLenum light, GLenum pname, const GLfloat* params);
void glLightModeli(GLenum pname, GLint param);
void glMaterialfv(GLenum face, GLenum pname, const GLfloat* params);
void glMateriali(GLenum face, GLenum pname, GLint param);
void glTexGeni(GLenum coord, GLenum pname, GLint param);
void glTexEnvi(GLenum target, GLenum pname, GLint param);
void glShadeModel(GLenum mode);
void glHint(GLenum target, GLenum mode);
void glBlendFunc(GLenum sfactor, GLenum dfactor);
void glDepthFunc(GLenum func);
void glDepthMask(GLboolean flag);
void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a);
void glClearDepth(GLclampd depth);
void glClearStencil(GLint s);
void glClear(GLbitfield mask);
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height);

void glPushAttrib(GLbitfield mask);
void glPopAttrib();
void glPushClientAttrib(GLbitfield mask);
void glPopClientAttrib();
void glPixelStorei(GLenum pname, GLint param);

void glGenTextures(GLsizei n, GLuint* textures);
void glDeleteTextures(GLsizei n, const GLuint* textures);
void glBindTexture(GLenum target, GLuint texture);
void glTexParameteri(GLenum target, GLenum pname, GLint param);
void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const GLvoid* pixels);
GLint gluBuild2DMipmaps(GLenum target, GLint components, GLint width, GLint height, GLenum format, GLenum type,
                        const void* data);
void glCopyTexImage2D(GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y, GLsizei width,
                      GLsizei height, GLint border);
void glCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width,
                         GLsizei height);
void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid* pixels);

GLenum glGetError();
void glGetFloatv(GLenum pname, GLfloat* params);
void glGetDoublev(GLenum pname, GLdouble* params);
void glGetIntegerv(GLenum pname, GLint* params);
void glFlush();

}  // namespace gl11
