/*
 * Opens a desktop GL compatibility context and an ES 3.0 context on one EGL display and one shared
 * configuration, and switches the calling thread between them. open() first releases what the
 * object already holds, then builds each part in turn; a step that fails goes through fail(),
 * which records the reason and releases what was built so far. useReference() and useEs() rely on
 * an open() that succeeded.
 */
#include "egl_pair.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>

namespace {

EGLDisplay openDisplay()
{
    // The surfaceless platform needs no window system; a display made for
    // the default device serves where it is missing.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay != nullptr) {
        EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        // An entry point that is not null does not prove the platform is supported, so the display
        // and its initialisation are checked too; if either fails, the default display is tried.
        if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) return d;
    }
    EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) return d;
    return EGL_NO_DISPLAY;
}

}  // namespace

EglPair::~EglPair() { release(); }

bool EglPair::fail(const std::string& why)
{
    // The error code is read before release(), whose own EGL calls would replace it. Where no
    // configuration matches, eglChooseConfig itself succeeds, so the code shown is 3000,
    // EGL_SUCCESS.
    error_ = why + " (EGL error 0x" + [] {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(eglGetError()));
        return std::string(hex);
    }() + ")";
    release();
    return false;
}

bool EglPair::open(int width, int height)
{
    release();
    EGLDisplay d = openDisplay();
    if (d == EGL_NO_DISPLAY) return fail("no EGL display");
    // Stored before anything is created on it: release() does nothing while display_ is null, so a
    // later failure would otherwise leave its contexts and surfaces behind.
    display_ = d;
    // The sizes are minimums, and both renderable bits must be present in the one configuration.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_BIT | EGL_OPENGL_ES3_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                                       EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint found = 0;
    if (!eglChooseConfig(d, configAttributes, &config, 1, &found) || found == 0)
        return fail("no EGL configuration for both desktop GL and ES 3 with pbuffers");
    config_ = config;
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};

    // eglCreateContext makes a context of the API bound at that moment, so each API is bound
    // before its context is created.
    if (!eglBindAPI(EGL_OPENGL_API)) return fail("no desktop OpenGL through EGL");
    const EGLint compatibility[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                    EGL_NONE};
    reference_ = eglCreateContext(d, config, EGL_NO_CONTEXT, compatibility);
    if (reference_ == EGL_NO_CONTEXT) return fail("no OpenGL compatibility context");
    referenceSurface_ = eglCreatePbufferSurface(d, config, surfaceAttributes);
    if (referenceSurface_ == EGL_NO_SURFACE) return fail("no pbuffer for the OpenGL context");

    if (!eglBindAPI(EGL_OPENGL_ES_API)) return fail("no OpenGL ES through EGL");
    const EGLint es3[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    es_ = eglCreateContext(d, config, EGL_NO_CONTEXT, es3);
    if (es_ == EGL_NO_CONTEXT) return fail("no OpenGL ES 3.0 context");
    esSurface_ = eglCreatePbufferSurface(d, config, surfaceAttributes);
    if (esSurface_ == EGL_NO_SURFACE) return fail("no pbuffer for the ES context");
    return true;
}

// A context of one API made current only once none of the other is: EGL
// keeps one current context per API, and GL calls go to the latest.
void EglPair::useReference()
{
    eglBindAPI(EGL_OPENGL_ES_API);
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglBindAPI(EGL_OPENGL_API);
    eglMakeCurrent(display_, referenceSurface_, referenceSurface_, reference_);
}

void EglPair::useEs()
{
    eglBindAPI(EGL_OPENGL_API);
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglBindAPI(EGL_OPENGL_ES_API);
    eglMakeCurrent(display_, esSurface_, esSurface_, es_);
}

void EglPair::release()
{
    if (display_ == nullptr) return;
    // A context destroyed while current lives on until it is let go, so both APIs give up theirs
    // first.
    for (EGLenum api : {EGL_OPENGL_API, EGL_OPENGL_ES_API}) {
        eglBindAPI(api);
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    // The null checks let this clean up an open() that stopped halfway.
    if (reference_ != nullptr) eglDestroyContext(display_, reference_);
    if (referenceSurface_ != nullptr) eglDestroySurface(display_, referenceSurface_);
    if (es_ != nullptr) eglDestroyContext(display_, es_);
    if (esSurface_ != nullptr) eglDestroySurface(display_, esSurface_);
    reference_ = referenceSurface_ = es_ = esSurface_ = nullptr;
    // The display stays initialised: EGL counts no references, and another
    // pair in this process may be using it.
    display_ = nullptr;
}
