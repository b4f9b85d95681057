/*
 * Turns a variant's index into the #define lines that cut one shared pair of GLSL sources down to
 * that variant, and holds the sources and the uniforms' names. The vertex source takes the
 * position to eye space, lights it there or passes the current colour on, and gives its texture
 * coordinates through the texture matrix undivided, so that the fragment source's textureProj
 * divides by w per fragment. Both sources of a program need the same defines, since their outs and
 * ins stand under the same #if conditions.
 */
#include "gl11/shader.h"

namespace gl11 {

// Undoes the packing of variantIndex. Lighting on, modulating, no sphere map and many lights pack
// to ((1 * 4 + 1) * 2 + 0) * 2 + 1 = 21, which comes apart here as many 1, sphere 0, texture 1,
// lighting 1. Each macro that the sources test is given a value even when it is 0, because GLSL ES
// does not take an undefined name in #if as 0.
std::string variantDefines(int index)
{
    // Caught before the bits are taken apart: 48 would read as lighting 3 with no texture. TEXTURE
    // stays 1 so that the sampler and vTexCoord are declared, while the fragment source tests TAPS
    // first and multiplies the colour by the sum of four samples.
    if (index == tapsVariant)
        return "#define LIGHT_SLOTS 0\n#define LIGHTING 0\n#define TWO_SIDE 0\n#define TEXTURE 1\n#define SPHERE 0\n"
               "#define TAPS 1\n";
    // Lighting is the topmost field and needs no mask: an index below variantCount leaves 0 to 2
    // there.
    const int many = index & 1, sphere = (index >> 1) & 1, texture = (index >> 2) & 3, lighting = index >> 4;
    // LIGHT_SLOTS bounds the loop in shade, so with two slots a light from the third on adds
    // nothing even if its bit in uFlags is set. Lighting 2 turns on both LIGHTING and TWO_SIDE,
    // since the back colour calls shade, which exists only under LIGHTING.
    return "#define TAPS 0\n#define LIGHT_SLOTS " + std::to_string(many ? maxLights : fewLights) +
           "\n#define LIGHTING " + std::to_string(lighting > 0 ? 1 : 0) + "\n#define TWO_SIDE " +
           std::to_string(lighting == 2 ? 1 : 0) + "\n#define TEXTURE " + std::to_string(texture) +
           "\n#define SPHERE " + std::to_string(sphere) + "\n";
}

// In the order of enum Uniform, which indexes this array; a name added to one needs its place in
// the other. A variant may lack some of them, as uSampler without a texture, and ES then gives
// location -1.
const char* const uniformNames[uniformCount] = {
    "uModelView", "uProjection", "uTextureMatrix", "uFlags", "uLights", "uMaterials", "uSampler",
};

// Lighting follows GL 1.1's equation per vertex: emission, the scene's
// ambient times the material's, and for each light its ambient, its diffuse
// by n.L, and its specular by max(n.h, 0)^shininess where n.L > 0 (0^0
// being 1), h being the half way between L and the infinite viewer's
// (0, 0, 1). Colours clamp to 0..1;
// the alpha is the material's diffuse alpha.
// TEXTURE: 0 off, 1 modulate, 2 replace, 3 replace by a texture without alpha.
const char* const vertexShaderSource = R"(
precision highp float;
precision highp int;
uniform vec4 uModelView[7];
uniform mat4 uProjection;
uniform mat4 uTextureMatrix;
uniform int uFlags;
uniform vec4 uLights[33];
uniform vec4 uMaterials[10];
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aTexCoord;
out vec4 vFrontColor;
#if TWO_SIDE
out vec4 vBackColor;
#endif
#if TEXTURE
out vec4 vTexCoord;
#endif
#if TAPS
layout(location = 4) in vec2 aTap1;
layout(location = 5) in vec2 aTap2;
layout(location = 6) in vec2 aTap3;
out vec4 vTap1;
out vec4 vTap2;
out vec4 vTap3;
#endif

#if LIGHTING
vec4 shade(int side, vec3 n, vec3 eye)
{
    int m = 5 * side;
    vec3 c = uMaterials[m + 3].rgb + uLights[0].rgb * uMaterials[m].rgb;
    for (int i = 0; i < LIGHT_SLOTS; ++i) {
        if ((uFlags & (1 << (i + 8))) == 0) continue;
        vec4 p = uLights[4 * i + 4];
        vec3 l = p.w != 0.0 ? normalize(p.xyz / p.w - eye) : normalize(p.xyz);
        c += uLights[4 * i + 1].rgb * uMaterials[m].rgb;
        float nl = dot(n, l);
        if (nl > 0.0) {
            c += nl * uLights[4 * i + 2].rgb * uMaterials[m + 1].rgb;
            float nh = dot(n, normalize(l + vec3(0.0, 0.0, 1.0)));
            float s = uMaterials[m + 4].x;
            float f = s == 0.0 ? 1.0 : (nh > 0.0 ? pow(nh, s) : 0.0);
            c += f * uLights[4 * i + 3].rgb * uMaterials[m + 2].rgb;
        }
    }
    return vec4(clamp(c, 0.0, 1.0), clamp(uMaterials[m + 1].a, 0.0, 1.0));
}
#endif

void main()
{
    mat4 modelView = mat4(uModelView[0], uModelView[1], uModelView[2], uModelView[3]);
    mat3 normalMatrix = mat3(uModelView[4].xyz, uModelView[5].xyz, uModelView[6].xyz);
    vec4 eye = modelView * aPosition;
    gl_Position = uProjection * eye;
#if LIGHTING || SPHERE
    vec3 n = normalMatrix * aNormal;
    if ((uFlags & 4) != 0) n = normalize(n);
#endif
#if LIGHTING
    vFrontColor = shade(0, n, eye.xyz);
#else
    vFrontColor = clamp(aColor, 0.0, 1.0);
#endif
#if TWO_SIDE
    vBackColor = shade(1, -n, eye.xyz);
#endif
#if TEXTURE
    vec4 t = vec4(aTexCoord, 0.0, 1.0);
#if SPHERE
    vec3 u = normalize(eye.xyz);
    vec3 r = u - 2.0 * n * dot(n, u);
    float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));
    if ((uFlags & 8) != 0) t.s = r.x / m + 0.5;
    if ((uFlags & 16) != 0) t.t = r.y / m + 0.5;
#endif
    vTexCoord = uTextureMatrix * t;
#endif
#if TAPS
    vTap1 = uTextureMatrix * vec4(aTap1, 0.0, 1.0);
    vTap2 = uTextureMatrix * vec4(aTap2, 0.0, 1.0);
    vTap3 = uTextureMatrix * vec4(aTap3, 0.0, 1.0);
#endif
}
)";

// The texture environment: modulate, replace, or replace by a texture
// without alpha (the fragment keeps its own).
const char* const fragmentShaderSource = R"(
precision highp float;
precision highp int;
in vec4 vFrontColor;
#if TWO_SIDE
in vec4 vBackColor;
#endif
#if TEXTURE
uniform sampler2D uSampler;
in vec4 vTexCoord;
#endif
#if TAPS
in vec4 vTap1;
in vec4 vTap2;
in vec4 vTap3;
#endif
out vec4 fragColor;

void main()
{
#if TWO_SIDE
    vec4 c = gl_FrontFacing ? vFrontColor : vBackColor;
#else
    vec4 c = vFrontColor;
#endif
#if TAPS
    c *= textureProj(uSampler, vTexCoord) + textureProj(uSampler, vTap1) + textureProj(uSampler, vTap2) +
         textureProj(uSampler, vTap3);
#elif TEXTURE == 1
    c *= textureProj(uSampler, vTexCoord);
#elif TEXTURE == 2
    c = textureProj(uSampler, vTexCoord);
#elif TEXTURE == 3
    c = vec4(textureProj(uSampler, vTexCoord).rgb, c.a);
#endif
    fragColor = c;
}
)";

}  // namespace gl11
