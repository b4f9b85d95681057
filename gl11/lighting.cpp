// Lighting: the eight lights, the light model, the front and back
// materials, and the shade model.

#include <GLES3/gl3.h>

#include <array>
#include <cstring>

#include "gl11/enums.h"
#include "gl11/gl11.h"
#include "gl11/state.h"

namespace gl11 {

namespace {

// A light's or a material's value as a list keeps it: four floats, or the
// shininess in the first.
using Values = std::array<float, 4>;

bool takesFour(unsigned pname)
{
    return pname == GL_AMBIENT || pname == GL_DIFFUSE || pname == GL_SPECULAR || pname == GL_POSITION;
}

void light(Context& c, unsigned number, unsigned pname, Values p)
{
    if (compiledOnly<light>(c, number, pname, p)) return;
    if (number < GL_LIGHT0 || number >= GL_LIGHT0 + maxLights || !takesFour(pname)) {
        setError(c, GL_INVALID_ENUM);
        return;
    }
    LightState& l = c.gl.r.lights[number - GL_LIGHT0];
    if (pname == GL_AMBIENT) copy4(p.data(), l.ambient);
    if (pname == GL_DIFFUSE) copy4(p.data(), l.diffuse);
    if (pname == GL_SPECULAR) copy4(p.data(), l.specular);
    // The position is kept in eye space, through the modelview of this call.
    if (pname == GL_POSITION) transformPoint(c.matrices.stacks[0].back(), p.data(), l.position);
}

void lightModel(Context& c, unsigned pname, int param)
{
    if (refuseInsideBegin(c) || compiledOnly<lightModel>(c, pname, param)) return;
    if (pname != GL_LIGHT_MODEL_TWO_SIDE) {
        setError(c, GL_INVALID_ENUM);
        return;
    }
    c.gl.r.twoSide = param != 0;
}

void material(Context& c, unsigned face, unsigned pname, Values p)
{
    const bool one = pname == GL_SHININESS;
    if (!c.immediate.inBegin && compiledOnly<material>(c, face, pname, p)) return;
    if (face != GL_FRONT && face != GL_BACK && face != GL_FRONT_AND_BACK) {
        setError(c, GL_INVALID_ENUM);
        return;
    }
    if (one && (p[0] < 0 || p[0] > 128)) {
        setError(c, GL_INVALID_VALUE);
        return;
    }
    for (int side = 0; side < 2; ++side) {
        if ((side == 0 && face == GL_BACK) || (side == 1 && face == GL_FRONT)) continue;
        MaterialState& m = c.gl.r.materials[side];
        switch (pname) {
        case GL_AMBIENT: copy4(p.data(), m.ambient); break;
        case GL_DIFFUSE: copy4(p.data(), m.diffuse); break;
        case GL_SPECULAR: copy4(p.data(), m.specular); break;
        case GL_EMISSION: copy4(p.data(), m.emission); break;
        case GL_SHININESS: m.shininess = p[0]; break;
        case GL_AMBIENT_AND_DIFFUSE:
            copy4(p.data(), m.ambient);
            copy4(p.data(), m.diffuse);
            break;
        default: setError(c, GL_INVALID_ENUM); return;
        }
    }
}

void shadeModel(Context& c, unsigned mode)
{
    if (refuseInsideBegin(c) || compiledOnly<shadeModel>(c, mode)) return;
    if (mode != GL_SMOOTH) {
        setError(c, GL_INVALID_ENUM);
        return;
    }
    c.gl.shadeModel = mode;
}

// The values a material name takes: the shininess alone, the others four.
Values materialValues(unsigned pname, const float* params)
{
    Values p{};
    if (pname == GL_SHININESS) p[0] = params[0];
    else std::memcpy(p.data(), params, sizeof(float) * 4);
    return p;
}

}  // namespace

void glLightfv(GLenum light, GLenum pname, const GLfloat* params)
{
    Context* c = currentContext;
    if (!c || refuseInsideBegin(*c)) return;
    Values p{};
    if (takesFour(pname)) std::memcpy(p.data(), params, sizeof(float) * 4);
    gl11::light(*c, light, pname, p);
}
void glLightModeli(GLenum pname, GLint param) { if (Context* c = currentContext) lightModel(*c, pname, param); }
void glMaterialfv(GLenum face, GLenum pname, const GLfloat* params)
{
    if (Context* c = currentContext) material(*c, face, pname, materialValues(pname, params));
}
void glMateriali(GLenum face, GLenum pname, GLint param)
{
    // Only the shininess is a single value; the other names take four.
    const GLfloat value = static_cast<GLfloat>(param);
    Context* c = currentContext;
    if (!c) return;
    if (pname != GL_SHININESS) setError(*c, GL_INVALID_ENUM);
    else material(*c, face, pname, materialValues(pname, &value));
}
void glShadeModel(GLenum mode) { if (Context* c = currentContext) shadeModel(*c, mode); }

}  // namespace gl11
