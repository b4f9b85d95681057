#include "gl11/shader.h"

namespace gl11 {

const char* const uniformNames[uniformCount] = {
    "uModelView",      "uNormalMatrix",    "uProjection",      "uTextureMatrix",    "uLighting",
    "uLightMask",      "uTwoSide",         "uNormalize",       "uSceneAmbient",     "uLightAmbient",
    "uLightDiffuse",   "uLightSpecular",   "uLightPosition",   "uMaterialAmbient",  "uMaterialDiffuse",
    "uMaterialSpecular", "uMaterialEmission", "uMaterialShininess", "uSphereS",        "uSphereT",
    "uTexturing",      "uTexEnv",          "uSampler",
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
uniform mat4 uModelView;
uniform mat3 uNormalMatrix;
uniform mat4 uProjection;
uniform mat4 uTextureMatrix;
uniform bool uLighting;
uniform int uLightMask;
uniform bool uTwoSide;
uniform bool uNormalize;
uniform vec4 uSceneAmbient;
uniform vec4 uLightAmbient[8];
uniform vec4 uLightDiffuse[8];
uniform vec4 uLightSpecular[8];
uniform vec4 uLightPosition[8];
uniform vec4 uMaterialAmbient[2];
uniform vec4 uMaterialDiffuse[2];
uniform vec4 uMaterialSpecular[2];
uniform vec4 uMaterialEmission[2];
uniform float uMaterialShininess[2];
uniform bool uSphereS;
uniform bool uSphereT;
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aTexCoord;
out vec4 vFrontColor;
out vec4 vBackColor;
out vec4 vTexCoord;

vec4 shade(int side, vec3 n, vec3 eye)
{
    vec3 c = uMaterialEmission[side].rgb + uSceneAmbient.rgb * uMaterialAmbient[side].rgb;
    for (int i = 0; i < 8; ++i) {
        if ((uLightMask & (1 << i)) == 0) continue;
        vec4 p = uLightPosition[i];
        vec3 l = p.w != 0.0 ? normalize(p.xyz / p.w - eye) : normalize(p.xyz);
        c += uLightAmbient[i].rgb * uMaterialAmbient[side].rgb;
        float nl = dot(n, l);
        if (nl > 0.0) {
            c += nl * uLightDiffuse[i].rgb * uMaterialDiffuse[side].rgb;
            float nh = dot(n, normalize(l + vec3(0.0, 0.0, 1.0)));
            float s = uMaterialShininess[side];
            float f = s == 0.0 ? 1.0 : (nh > 0.0 ? pow(nh, s) : 0.0);
            c += f * uLightSpecular[i].rgb * uMaterialSpecular[side].rgb;
        }
    }
    return vec4(clamp(c, 0.0, 1.0), clamp(uMaterialDiffuse[side].a, 0.0, 1.0));
}

void main()
{
    vec4 eye = uModelView * aPosition;
    vec3 n = uNormalMatrix * aNormal;
    if (uNormalize) n = normalize(n);
    gl_Position = uProjection * eye;
    if (uLighting) {
        vFrontColor = shade(0, n, eye.xyz);
        vBackColor = uTwoSide ? shade(1, -n, eye.xyz) : vFrontColor;
    } else {
        vFrontColor = clamp(aColor, 0.0, 1.0);
        vBackColor = vFrontColor;
    }
    vec4 t = vec4(aTexCoord, 0.0, 1.0);
    if (uSphereS || uSphereT) {
        vec3 u = normalize(eye.xyz);
        vec3 r = u - 2.0 * n * dot(n, u);
        float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));
        if (uSphereS) t.s = r.x / m + 0.5;
        if (uSphereT) t.t = r.y / m + 0.5;
    }
    vTexCoord = uTextureMatrix * t;
}
)";

// uTexEnv: 0 modulate, 1 replace, 2 replace by a texture without alpha
// (the fragment keeps its own).
const char* const fragmentShaderSource = R"(#version 300 es
precision highp float;
precision highp int;
uniform bool uTexturing;
uniform int uTexEnv;
uniform sampler2D uSampler;
in vec4 vFrontColor;
in vec4 vBackColor;
in vec4 vTexCoord;
out vec4 fragColor;

void main()
{
    vec4 c = gl_FrontFacing ? vFrontColor : vBackColor;
    if (uTexturing) {
        vec4 t = textureProj(uSampler, vTexCoord);
        if (uTexEnv == 0) c *= t;
        else if (uTexEnv == 1) c = t;
        else c = vec4(t.rgb, c.a);
    }
    fragColor = c;
}
)";

}  // namespace gl11
