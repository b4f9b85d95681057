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

// The uniforms, in the order their locations are looked up.
enum Uniform : int {
    uModelView,
    uNormalMatrix,
    uProjection,
    uTextureMatrix,
    uLighting,
    uLightMask,
    uTwoSide,
    uNormalize,
    uSceneAmbient,
    uLightAmbient,
    uLightDiffuse,
    uLightSpecular,
    uLightPosition,
    uMaterialAmbient,
    uMaterialDiffuse,
    uMaterialSpecular,
    uMaterialEmission,
    uMaterialShininess,
    uSphereS,
    uSphereT,
    uTexturing,
    uTexEnv,
    uSampler,
    uniformCount
};
extern const char* const uniformNames[uniformCount];

}  // namespace gl11
