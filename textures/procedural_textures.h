#pragma once

#include <cstdint>

#include "base/image.h"
#include "base/int_pair_table.h"
#include "base/vec3.h"
#include "textures/texture.h"

namespace textures {

// The textures the program paints itself, one file by what it paints: the
// noise and the colour ramp (noise.cpp, with texture_painting.h), the sky
// (sky_painting.cpp), its GL upload (sky_upload.cpp) and the board
// (board_painting.cpp).

// Improved gradient noise; inputs are never negative.
float improvedNoise(float x, float y, float z);
// Byte-wise ramp from `from` (t = 0) towards `to` (t = 255), t in 0..255.
uint32_t blendColor(uint32_t from, uint32_t to, int32_t t);
// Point of the cube [-1, 1]^3 for face 0..5 at pixel coordinates (a, b).
base::Vec3 cubeFacePoint(int32_t face, float a, float b);

// Fills a 256 x 256 image with sky face f (0..5).
void paintSkyFace(base::RgbaImage& image, int32_t face);
// Generates and uploads the six sky faces (linear, clamped at the edges).
void generateSkyFaces(Texture (&skyFaces)[6]);
// Its two halves: the faces painted into one 1536 x 256 image, face f in
// rows 256 f to 256 f + 255 (no GL, any thread), and that image uploaded.
// Either does nothing to an image of another size.
void paintSkyFaces(base::RgbaImage& faces);
void uploadSkyFaces(Texture (&skyFaces)[6], const base::RgbaImage& faces);
// Paints the 1024 x 1024 board (background, traces, pads, flipped) into image.
void paintBoardImage(base::RgbaImage& image, const base::IntPairTable& padPoints, const base::IntPairTable& tracePoints,
                     const base::IntPairTable& traceLinks);

}  // namespace textures
