#pragma once

// The one shader program that stands for GL 1.1's fixed-function pipeline:
// per-vertex lighting (up to eight lights, infinite viewer, front and back
// colours for two-sided lighting), sphere-map texture generation, the texture
// matrix, and a texture that modulates or replaces the colour.
namespace gl11 {

extern const char* const vertexShaderSource;
extern const char* const fragmentShaderSource;

// Where the shader takes the vertex attributes.
enum Attribute : unsigned { positionAttribute = 0, normalAttribute = 1, colorAttribute = 2, texCoordAttribute = 3 };

// The uniforms, in the order their locations are looked up. The state is
// packed into few of them, so that a change is one call:
//   uModelView   vec4[7]: the modelview's four columns, then the normal
//                matrix's three (xyz)
//   uFlags       int: flagLighting ... flagTexturing, the texture
//                environment (0 modulate, 1 replace, 2 replace by a
//                texture without alpha) at texEnvShift, the lights that
//                are on at lightMaskShift
//   uLights      vec4[33]: the scene's ambient, then per light its
//                ambient, diffuse, specular and eye-space position
//   uMaterials   vec4[10]: per side (front, back) ambient, diffuse,
//                specular, emission and (shininess, 0, 0, 0)
constexpr int maxLights = 8;
constexpr int modelViewVectors = 7;
constexpr int lightsVectors = 1 + 4 * maxLights;
constexpr int materialVectors = 2 * 5;
constexpr int largestUniformVectors = lightsVectors;
enum Uniform : int { uModelView, uProjection, uTextureMatrix, uFlags, uLights, uMaterials, uSampler, uniformCount };
enum Flag : int {
    flagLighting = 1,
    flagTwoSide = 2,
    flagNormalize = 4,
    flagSphereS = 8,
    flagSphereT = 16,
    flagTexturing = 32,
    texEnvShift = 6,
    lightMaskShift = 8,
};
extern const char* const uniformNames[uniformCount];

}  // namespace gl11
