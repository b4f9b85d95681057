#pragma once

#include <cstdint>

namespace textures {

// The five pictures carried inside the program as constant pixel words
// (0xAABBGGRR), row 0 first, all fully opaque. The logos are stored bottom
// row first; so is the mirror ball, whose row 0 (t = 0) is the side that
// sphere-map coordinates read for reflections pointing down.
constexpr int32_t logoColumns = 512, logoRows = 256;
constexpr int32_t vignetteColumns = 256, vignetteRows = 256;
constexpr int32_t mirrorBallColumns = 256, mirrorBallRows = 256;
constexpr int32_t starburstColumns = 128, starburstRows = 128;

extern const uint32_t logoPixels[logoRows * logoColumns];
extern const uint32_t logoTitledPixels[logoRows * logoColumns];
extern const uint32_t vignettePixels[vignetteRows * vignetteColumns];
extern const uint32_t mirrorBallPixels[mirrorBallRows * mirrorBallColumns];
extern const uint32_t starburstPixels[starburstRows * starburstColumns];

}  // namespace textures
