#pragma once

// OpenGL 1.1 and GLU, called directly. Scene code includes this, never a
// window-system header. A browser has no GL 1.1: there the same names are
// our layer's over WebGL 2 (gl11/gl.h), which stands below this room.
#if defined(__EMSCRIPTEN__)
#include "gl11/gl.h"
#else
#if defined(_WIN32)
// Windows' GL headers need <windows.h> first; keep it lean, and keep its
// min and max macros away from std::min and std::max.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include <GL/gl.h>
#include <GL/glu.h>
#endif

// Windows' headers stop at OpenGL 1.1; its drivers take the later enums.
#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif

// Calling convention of GLU callbacks (__stdcall on Windows), and the type
// gluTessCallback takes them as.
// The browser build has no tessellator: its letters arrive as meshes.
#if defined(__EMSCRIPTEN__)
#elif defined(_WIN32)
#define GLU_CALLBACK CALLBACK
using GluCallback = void(CALLBACK*)();
#else
#define GLU_CALLBACK GLAPIENTRY
using GluCallback = _GLUfuncptr;
#endif
