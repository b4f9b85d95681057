// The texture environment: how the texture's colour meets the fragment's.

#include <GLES3/gl3.h>

#include "gl11/enums.h"
#include "gl11/gl11.h"
#include "gl11/state.h"

namespace gl11 {

namespace {

// Changes only the program's state and calls nothing in ES; vertices waiting in the batch have
// their own copy of the render state.
void texEnv(Context& c, unsigned target, unsigned pname, int param)
{
    // Recorded before the checks below, so a wrong enum compiled into a list sets its error when
    // the list runs.
    if (refuseInsideBegin(c) || compiledOnly<texEnv>(c, target, pname, param)) return;
    const auto mode = static_cast<unsigned>(param);
    if (target != GL_TEXTURE_ENV || pname != GL_TEXTURE_ENV_MODE || (mode != GL_MODULATE && mode != GL_REPLACE)) {
        setError(c, GL_INVALID_ENUM);
        return;
    }
    c.gl.r.texEnvMode = mode;
}

}  // namespace

void glTexEnvi(GLenum target, GLenum pname, GLint param)
{
    if (Context* c = currentContext) texEnv(*c, target, pname, param);
}

}  // namespace gl11
