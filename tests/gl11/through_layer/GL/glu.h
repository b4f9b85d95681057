#pragma once

// Stands where <GL/glu.h> stands for the program's drawing code built against
// the gl11 layer: the layer's GLU calls, and the tessellator of the system's
// GLU, which draws nothing itself (the letters' meshes it makes are compiled
// into display lists through the layer).
#include "gl11/gl.h"

#ifndef GLAPIENTRY
#define GLAPIENTRY
#endif

#define GLU_TESS_BEGIN_DATA 100106
#define GLU_TESS_VERTEX_DATA 100107
#define GLU_TESS_END_DATA 100108
#define GLU_TESS_ERROR_DATA 100109
#define GLU_TESS_EDGE_FLAG_DATA 100110
#define GLU_TESS_COMBINE_DATA 100111
#define GLU_TESS_WINDING_RULE 100140
#define GLU_TESS_WINDING_ODD 100130
#define GLU_TESS_WINDING_NONZERO 100131

extern "C" {
typedef struct GLUtesselator GLUtesselator;
typedef void(GLAPIENTRY* _GLUfuncptr)(void);
GLUtesselator* GLAPIENTRY gluNewTess(void);
void GLAPIENTRY gluDeleteTess(GLUtesselator* tess);
void GLAPIENTRY gluTessCallback(GLUtesselator* tess, GLenum which, _GLUfuncptr callback);
void GLAPIENTRY gluTessProperty(GLUtesselator* tess, GLenum which, GLdouble data);
void GLAPIENTRY gluTessNormal(GLUtesselator* tess, GLdouble x, GLdouble y, GLdouble z);
void GLAPIENTRY gluTessBeginPolygon(GLUtesselator* tess, GLvoid* data);
void GLAPIENTRY gluTessBeginContour(GLUtesselator* tess);
void GLAPIENTRY gluTessVertex(GLUtesselator* tess, GLdouble* location, GLvoid* data);
void GLAPIENTRY gluTessEndContour(GLUtesselator* tess);
void GLAPIENTRY gluTessEndPolygon(GLUtesselator* tess);
}
