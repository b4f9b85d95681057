#pragma once

// OpenGL 1.1 and GLU by their standard names, drawn by the gl11 layer: a
// build that draws through ES 3 / WebGL 2 includes this where it would
// include <GL/gl.h> and <GL/glu.h>. Each name is a macro for the layer's
// function of the same name in namespace gl11, so no symbol here can clash
// with a libGL linked into the same program.

#include "gl11/enums.h"
#include "gl11/gl11.h"

using gl11::GLenum;
using gl11::GLboolean;
using gl11::GLbitfield;
using gl11::GLbyte;
using gl11::GLshort;
using gl11::GLint;
using gl11::GLsizei;
using gl11::GLubyte;
using gl11::GLushort;
using gl11::GLuint;
using gl11::GLfloat;
using gl11::GLclampf;
using gl11::GLdouble;
using gl11::GLclampd;
using gl11::GLvoid;

#define glBegin gl11::glBegin
#define glEnd gl11::glEnd
#define glVertex2f gl11::glVertex2f
#define glVertex3f gl11::glVertex3f
#define glNormal3f gl11::glNormal3f
#define glTexCoord2f gl11::glTexCoord2f
#define glColor3f gl11::glColor3f
#define glColor4f gl11::glColor4f
#define glColor4ubv gl11::glColor4ubv
#define glMatrixMode gl11::glMatrixMode
#define glLoadIdentity gl11::glLoadIdentity
#define glLoadMatrixf gl11::glLoadMatrixf
#define glMultMatrixf gl11::glMultMatrixf
#define glPushMatrix gl11::glPushMatrix
#define glPopMatrix gl11::glPopMatrix
#define glTranslatef gl11::glTranslatef
#define glRotatef gl11::glRotatef
#define glScalef gl11::glScalef
#define glOrtho gl11::glOrtho
#define glFrustum gl11::glFrustum
#define gluPerspective gl11::gluPerspective
#define gluLookAt gl11::gluLookAt
#define gluOrtho2D gl11::gluOrtho2D
#define glGenLists gl11::glGenLists
#define glNewList gl11::glNewList
#define glEndList gl11::glEndList
#define glCallList gl11::glCallList
#define glDeleteLists gl11::glDeleteLists
#define glEnable gl11::glEnable
#define glDisable gl11::glDisable
#define glIsEnabled gl11::glIsEnabled
#define glLightfv gl11::glLightfv
#define glLightModeli gl11::glLightModeli
#define glMaterialfv gl11::glMaterialfv
#define glMateriali gl11::glMateriali
#define glTexGeni gl11::glTexGeni
#define glTexEnvi gl11::glTexEnvi
#define glShadeModel gl11::glShadeModel
#define glHint gl11::glHint
#define glBlendFunc gl11::glBlendFunc
#define glDepthFunc gl11::glDepthFunc
#define glDepthMask gl11::glDepthMask
#define glClearColor gl11::glClearColor
#define glClearDepth gl11::glClearDepth
#define glClearStencil gl11::glClearStencil
#define glClear gl11::glClear
#define glViewport gl11::glViewport
#define glPushAttrib gl11::glPushAttrib
#define glPopAttrib gl11::glPopAttrib
#define glPushClientAttrib gl11::glPushClientAttrib
#define glPopClientAttrib gl11::glPopClientAttrib
#define glPixelStorei gl11::glPixelStorei
#define glGenTextures gl11::glGenTextures
#define glDeleteTextures gl11::glDeleteTextures
#define glBindTexture gl11::glBindTexture
#define glTexParameteri gl11::glTexParameteri
#define glTexImage2D gl11::glTexImage2D
#define gluBuild2DMipmaps gl11::gluBuild2DMipmaps
#define glCopyTexImage2D gl11::glCopyTexImage2D
#define glCopyTexSubImage2D gl11::glCopyTexSubImage2D
#define glReadPixels gl11::glReadPixels
#define glGetError gl11::glGetError
#define glGetFloatv gl11::glGetFloatv
#define glGetDoublev gl11::glGetDoublev
#define glGetIntegerv gl11::glGetIntegerv
#define glFlush gl11::glFlush

