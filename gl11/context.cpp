// The layer's context: its state as GL 1.1 starts it, making and releasing
// it with its ES objects, the current context, and GL's error flag.

#include <GLES3/gl3.h>

#include <cstring>

#include "gl11/enums.h"
#include "gl11/gl11.h"
#include "gl11/state.h"

namespace gl11 {

// Fills a new context with GL's starting values before makeEsObjects creates what draws need, so
// an ES context must already be current here and at destruction. Creating a context does not
// select it: makeCurrent sets the shared currentContext pointer, which takeCounters reads. Failing
// calls report through setError, and refuseInsideBegin is the shared guard for calls that are
// illegal between glBegin and glEnd.
Context::Context()
{
    Context& c = *this;
    for (auto& stack : c.matrices.stacks) stack.assign(1, identity());
    set4(c.gl.color, 1, 1, 1, 1);
    c.gl.normal[2] = 1;
    c.gl.matrixMode = GL_MODELVIEW;
    c.gl.shadeModel = GL_SMOOTH;
    c.gl.perspectiveHint = GL_DONT_CARE;
    c.gl.clearDepth = 1;
    RenderState& r = c.gl.r;
    std::memcpy(r.projection, identity().data(), sizeof r.projection);
    std::memcpy(r.textureMatrix, identity().data(), sizeof r.textureMatrix);
    set4(r.sceneAmbient, 0.2f, 0.2f, 0.2f, 1);
    for (int i = 0; i < maxLights; ++i) {
        LightState& l = r.lights[i];
        // Only light 0 starts with white diffuse and specular; the others start black.
        const float on = i == 0 ? 1.0f : 0.0f;
        set4(l.ambient, 0, 0, 0, 1);
        set4(l.diffuse, on, on, on, 1);
        set4(l.specular, on, on, on, 1);
        set4(l.position, 0, 0, 1, 0);
    }
    for (MaterialState& m : r.materials) {
        set4(m.ambient, 0.2f, 0.2f, 0.2f, 1);
        set4(m.diffuse, 0.8f, 0.8f, 0.8f, 1);
        set4(m.specular, 0, 0, 0, 1);
        set4(m.emission, 0, 0, 0, 1);
        m.shininess = 0;
    }
    r.texGenModeS = r.texGenModeT = GL_EYE_LINEAR;
    r.texEnvMode = GL_MODULATE;
    r.blendSrc = GL_ONE;
    r.blendDst = GL_ZERO;
    r.depthFunc = GL_LESS;
    r.depthMask = 1;
    ::glGetIntegerv(GL_VIEWPORT, r.viewport);
    // Element 5 is the alignment. This is the program's own setting, kept apart from ES's, which
    // makeEsObjects sets to 1.
    c.pixels.unpack[5] = c.pixels.pack[5] = 4;
    c.textures[0] = TextureInfo{};

    makeEsObjects(c);
}

Context::~Context()
{
    Context& c = *this;
    // Lists hold only the names of their ES objects, so these are deleted before the map goes.
    for (auto& [name, list] : c.lists.named) forgetObjects(c, *list);
    releaseEsObjects(c);
}

void setError(Context& c, unsigned error)
{
    // The first error sticks: GL_INVALID_ENUM followed by GL_INVALID_OPERATION still reads as
    // GL_INVALID_ENUM.
    if (c.error == GL_NO_ERROR) c.error = error;
}

bool refuseInsideBegin(Context& c)
{
    if (c.immediate.inBegin) setError(c, GL_INVALID_OPERATION);
    return c.immediate.inBegin;
}

Context* createContext() { return new Context(); }

void destroyContext(Context* context)
{
    // Cleared before the delete so that currentContext never dangles.
    if (currentContext == context) currentContext = nullptr;
    delete context;
}

void makeCurrent(Context* context) { currentContext = context; }

Counters takeCounters()
{
    Context* c = currentContext;
    if (!c) return {};
    return {std::exchange(c->draws, 0), std::exchange(c->vertices, 0)};
}

}  // namespace gl11
