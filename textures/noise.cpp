#include "textures/procedural_textures.h"

#include "textures/texture_painting.h"

namespace textures {

using namespace painting;

float improvedNoise(float x, float y, float z)
{
    static const NoisePermutation permutation = makeNoisePermutation();
    return noise3(permutation, x, y, z);
}

uint32_t blendColor(uint32_t from, uint32_t to, int32_t t)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        int32_t f = static_cast<int32_t>((from >> shift) & 255u);
        int32_t d = static_cast<int32_t>((to >> shift) & 255u) - f;
        // The arithmetic shift rounds toward minus infinity, so a falling
        // byte reaches its target at t = 255 and a rising one stops one short.
        int32_t byte = f + ((d * t) >> 8);
        result |= (static_cast<uint32_t>(byte) & 255u) << shift;
    }
    return result;
}

}  // namespace textures
