#pragma once

// Stands where <GL/gl.h> stands for the program's drawing code built against
// the gl11 layer (the demo-frame comparison): GL 1.1 by its names, drawn
// through OpenGL ES 3.
#include "gl11/gl.h"
