#include "gl11/shader.h"

namespace gl11 {

const char* const uniformNames[uniformCount] = {
    "uModelView", "uProjection", "uTextureMatrix", "uFlags", "uLights", "uMaterials", "uSampler",
};

// Lighting follows GL 1.1's equation per vertex: emission, the scene's
// ambient times the material's, and for each light its ambient, its diffuse
// by n.L, and its specular by max(n.h, 0)^shininess where n.L > 0 (0^0
// being 1), h being the half way between L and the infinite viewer's
// (0, 0, 1). Colours clamp to 0..1;
// the alpha is the material's diffuse alpha.
const char* const vertexShaderSource = R"(#version 300 es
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
out vec4 vBackColor;
out vec4 vTexCoord;

vec4 shade(int side, vec3 n, vec3 eye)
{
    int m = 5 * side;
    vec3 c = uMaterials[m + 3].rgb + uLights[0].rgb * uMaterials[m].rgb;
    for (int i = 0; i < 8; ++i) {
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

void main()
{
    mat4 modelView = mat4(uModelView[0], uModelView[1], uModelView[2], uModelView[3]);
    mat3 normalMatrix = mat3(uModelView[4].xyz, uModelView[5].xyz, uModelView[6].xyz);
    vec4 eye = modelView * aPosition;
    vec3 n = normalMatrix * aNormal;
    if ((uFlags & 4) != 0) n = normalize(n);
    gl_Position = uProjection * eye;
    if ((uFlags & 1) != 0) {
        vFrontColor = shade(0, n, eye.xyz);
        vBackColor = (uFlags & 2) != 0 ? shade(1, -n, eye.xyz) : vFrontColor;
    } else {
        vFrontColor = clamp(aColor, 0.0, 1.0);
        vBackColor = vFrontColor;
    }
    vec4 t = vec4(aTexCoord, 0.0, 1.0);
    if ((uFlags & 24) != 0) {
        vec3 u = normalize(eye.xyz);
        vec3 r = u - 2.0 * n * dot(n, u);
        float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));
        if ((uFlags & 8) != 0) t.s = r.x / m + 0.5;
        if ((uFlags & 16) != 0) t.t = r.y / m + 0.5;
    }
    vTexCoord = uTextureMatrix * t;
}
)";

// The texture environment: 0 modulate, 1 replace, 2 replace by a texture
// without alpha (the fragment keeps its own).
const char* const fragmentShaderSource = R"(#version 300 es
precision highp float;
precision highp int;
uniform int uFlags;
uniform sampler2D uSampler;
in vec4 vFrontColor;
in vec4 vBackColor;
in vec4 vTexCoord;
out vec4 fragColor;

void main()
{
    vec4 c = gl_FrontFacing ? vFrontColor : vBackColor;
    if ((uFlags & 32) != 0) {
        vec4 t = textureProj(uSampler, vTexCoord);
        int env = (uFlags >> 6) & 3;
        if (env == 0) c *= t;
        else if (env == 1) c = t;
        else c = vec4(t.rgb, c.a);
    }
    fragColor = c;
}
)";

}  // namespace gl11
