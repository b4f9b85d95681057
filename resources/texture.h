#pragma once

#include <cstdint>

#include "resources/image.h"

// Holder of one OpenGL texture name and the size of the storage behind it.
// The name is made with the holder and deleted with it; never copied.
class Texture {
public:
    Texture();
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Makes the texture's storage a copy of the image. filterMode 0: nearest;
    // 1: linear, one level; 2: linear mipmapped (gluBuild2DMipmaps). Wraps
    // repeat. The texture stays bound afterwards.
    void upload(const RgbaImage& image, int filterMode);

    uint32_t name = 0;
    int32_t width = 0;   // 0 before any storage
    int32_t height = 0;
};

// A fresh texture name holding a mipmapped copy of the image; the recipe of
// every model object texture. The caller owns the name.
uint32_t makeMipmappedTexture(const RgbaImage& image);
