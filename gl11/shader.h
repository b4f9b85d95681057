#pragma once

// The shader programs that stand for GL 1.1's fixed-function pipeline:
// per-vertex lighting (up to eight lights, infinite viewer, front and back
// colours for two-sided lighting), sphere-map texture generation, the texture
// matrix, and a texture that modulates or replaces the colour.
//
// One source, built into a program per variant: each leaves out what its
// draws do not do (lighting, the back colour, the sphere map, the texture and
// its environment), so that a fragment costs only what it shows. The rest
// (which lights are on, normalisation, which coordinates the sphere map
// gives) stays in uFlags.
#include <string>

namespace gl11 {

extern const char* const vertexShaderSource;
extern const char* const fragmentShaderSource;

// What a variant does: lighting off, on, or on with two sides; the texture
// off, modulating, replacing, or replacing by a texture without alpha; the
// sphere map (with a texture only); with lighting, whether a light beyond
// the first two is on (else the loop over the lights stops after two).
enum class VariantLighting : int { off, on, twoSide };
enum class VariantTexture : int { off, modulate, replace, replaceColor };
constexpr int fewLights = 2;
constexpr int variantCount = 3 * 4 * 2 * 2;
constexpr int variantIndex(VariantLighting lighting, VariantTexture texture, bool sphere, bool manyLights)
{
    return ((static_cast<int>(lighting) * 4 + static_cast<int>(texture)) * 2 +
            (sphere && texture != VariantTexture::off ? 1 : 0)) * 2 +
           (manyLights && lighting != VariantLighting::off ? 1 : 0);
}
// One more: unlit, modulating, and adding the texture sampled at four
// coordinates (aTexCoord and aTaps1..3) for one draw that stands for four
// added ones (immediate.cpp).
constexpr int tapsVariant = variantCount;
constexpr int taps = 4;
constexpr int programCount = variantCount + 1;
// Whether an index is one variantIndex gives (the sphere map needs a
// texture), or the one with taps.
constexpr bool variantUsed(int index)
{
    return index == tapsVariant || (index < variantCount && ((index & 2) == 0 || ((index >> 2) & 3) != 0) &&
                                    ((index & 1) == 0 || (index >> 4) != 0));
}
// The lines that go between "#version 300 es" and a source for a variant.
std::string variantDefines(int index);

// Where the shader takes the vertex attributes.
enum Attribute : unsigned {
    positionAttribute = 0,
    normalAttribute = 1,
    colorAttribute = 2,
    texCoordAttribute = 3,
    firstTapAttribute = 4,  // the second tap's coordinates, then the third's and fourth's
};

// The uniforms, in the order their locations are looked up. The state is
// packed into few of them, so that a change is one call:
//   uModelView   vec4[7]: the modelview's four columns, then the normal
//                matrix's three (xyz)
//   uFlags       int: flagLighting ... flagTexturing, the texture
//                environment (0 modulate, 1 replace, 2 replace by a
//                texture without alpha) at texEnvShift, the lights that
//                are on at lightMaskShift; the variants read only
//                flagNormalize, flagSphereS, flagSphereT and the lights
//                (the rest each variant is built for)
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
