#include "textures/procedural_textures.h"

#include <cstddef>

#include "base/gl.h"

namespace textures {

namespace {
constexpr int32_t skySize = 256;
}  // namespace

void generateSkyFaces(Texture (&skyFaces)[6])
{
    base::RgbaImage faces = base::makeOwnedImage(6 * skySize, skySize);
    if (faces.pixels == nullptr) return;   // nothing to upload; the sky stays blank
    paintSkyFaces(faces);
    uploadSkyFaces(skyFaces, faces);
    base::releaseImage(faces);
}

void uploadSkyFaces(Texture (&skyFaces)[6], const base::RgbaImage& faces)
{
    if (faces.pixels == nullptr || faces.rows != 6 * skySize || faces.columns != skySize) return;
    for (int32_t face = 0; face < 6; ++face) {
        base::RgbaImage one = base::wrapImage(faces.pixels + static_cast<ptrdiff_t>(face) * skySize * skySize, skySize, skySize);
        skyFaces[face].upload(one, 1);
        // The faces meet at the cube's edges; repeating would blend in the
        // opposite border there.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
}

}  // namespace textures
