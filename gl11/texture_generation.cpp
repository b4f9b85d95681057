// Texture coordinate generation: the sphere map, per coordinate.

#include <GLES3/gl3.h>

#include "gl11/enums.h"
#include "gl11/gl11.h"
#include "gl11/state.h"

namespace gl11 {

namespace {

// Keeps the mode of one coordinate and leaves the other as it was. Whether generation is on is
// separate state, texGenS and texGenT.
void texGen(Context& c, unsigned coord, unsigned pname, int param)
{
    if (refuseInsideBegin(c) || compiledOnly<texGen>(c, coord, pname, param)) return;
    // The sphere map is the one mode the vertex shader can generate, so any other is refused as an
    // invalid enum.
    if ((coord != GL_S && coord != GL_T) || pname != GL_TEXTURE_GEN_MODE ||
        static_cast<unsigned>(param) != GL_SPHERE_MAP) {
        setError(c, GL_INVALID_ENUM);
        return;
    }
    (coord == GL_S ? c.gl.r.texGenModeS : c.gl.r.texGenModeT) = static_cast<unsigned>(param);
}

}  // namespace

void glTexGeni(GLenum coord, GLenum pname, GLint param)
{
    if (Context* c = currentContext) texGen(*c, coord, pname, param);
}

}  // namespace gl11
