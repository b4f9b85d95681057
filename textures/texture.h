#pragma once

#include <cstdint>

#include "base/image.h"

namespace textures {

// Holder of one OpenGL texture name and the size of the storage behind it.
// The name is made with the holder and deleted with it; never copied.
class Texture {
public:
    Texture();
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Makes the texture's storage a copy of the image. filterMode 0: nearest;
    // 1: linear, one level; 2: linear mipmapped (gluBuild2DMipmaps; nothing
    // is built above largestTextureSide()). Wraps repeat. The texture stays
    // bound afterwards.
    void upload(const base::RgbaImage& image, int filterMode);

    uint32_t name = 0;
    int32_t width = 0;   // 0 before any storage
    int32_t height = 0;
};

// The widest or highest image a mipmapped texture is made from: the current
// context's GL_MAX_TEXTURE_SIZE, at most largestImageSide (what GLU can take);
// largestImageSide when no context is current.
int32_t largestTextureSide();

// A fresh texture name holding a mipmapped copy of the image; the recipe of
// every model object texture. The caller owns the name. An image without
// pixels, or with a side above largestTextureSide(), leaves the texture
// without levels, so it draws as none.
uint32_t makeMipmappedTexture(const base::RgbaImage& image);

}  // namespace textures
