/*
 * Fills OpenGL textures from RGBA images. Both upload paths bind their name first, since the
 * filter, wrap and image calls act on whichever texture is bound to GL_TEXTURE_2D, so a current
 * context is needed throughout.
 */
#include "resources/texture.h"

#include "platform/gl.h"

Texture::Texture()
{
    GLuint n = 0;
    glGenTextures(1, &n);
    name = n;
}

Texture::~Texture()
{
    GLuint n = name;
    glDeleteTextures(1, &n);
}

void Texture::upload(const RgbaImage& image, int filterMode)
{
    width = image.columns;
    height = image.rows;
    glBindTexture(GL_TEXTURE_2D, name);
    GLint minFilter = filterMode == 0 ? GL_NEAREST : filterMode == 1 ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR;
    // Magnification has no mipmapped filter, so mode 2 also takes GL_LINEAR here.
    GLint magFilter = filterMode == 0 ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    if (filterMode == 2) {
        // The mipmap builder reads the pixels to shrink them; without any
        // there is nothing to build.
        if (image.pixels == nullptr) return;
        gluBuild2DMipmaps(GL_TEXTURE_2D, 4, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels);
    } else {
        // With null pixels this still allocates width by height texels, their contents undefined.
        glTexImage2D(GL_TEXTURE_2D, 0, 4, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels);
    }
}

uint32_t makeMipmappedTexture(const RgbaImage& image)
{
    GLuint n = 0;
    glGenTextures(1, &n);
    glBindTexture(GL_TEXTURE_2D, n);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // Without pixels the name is still returned, bound and with its parameters set, but it has no
    // image.
    if (image.pixels != nullptr)
        gluBuild2DMipmaps(GL_TEXTURE_2D, 4, image.columns, image.rows, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels);
    return n;
}
