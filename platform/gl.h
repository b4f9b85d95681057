#pragma once

// OpenGL 1.1 and GLU, called directly. Scene code includes this, never a
// window-system header.
#include <GL/gl.h>
#include <GL/glu.h>
