#include "textures/texture.h"

#include <cstdlib>
#include <cstring>

#include "base/gl.h"

namespace textures {

int32_t largestTextureSide()
{
    // Without a current context the query is a no-op and leaves 0.
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (largest <= 0 || largest > base::largestImageSide) return base::largestImageSide;
    return largest;
}

namespace {

bool isPowerOfTwo(int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

// Byte-wise means of RGBA words, four bytes at once: the even bytes (R, B)
// and the odd ones (G, A) are summed in 16-bit fields, which hold four bytes'
// sum with room to spare.
constexpr uint32_t evenBytes = 0x00ff00ffu;

inline uint32_t meanOfFour(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    uint32_t even = (a & evenBytes) + (b & evenBytes) + (c & evenBytes) + (d & evenBytes) + 0x00020002u;
    uint32_t odd = ((a >> 8) & evenBytes) + ((b >> 8) & evenBytes) + ((c >> 8) & evenBytes) + ((d >> 8) & evenBytes) +
                   0x00020002u;
    return ((even >> 2) & evenBytes) | (((odd >> 2) & evenBytes) << 8);
}

inline uint32_t meanOfTwo(uint32_t a, uint32_t b)
{
    uint32_t even = (a & evenBytes) + (b & evenBytes);
    uint32_t odd = ((a >> 8) & evenBytes) + ((b >> 8) & evenBytes);
    return ((even >> 1) & evenBytes) | (((odd >> 1) & evenBytes) << 8);
}

// The next mipmap level of a width x height image (not both 1): each texel
// is the mean of a 2 x 2 block rounded to nearest, or, once the image is one
// texel wide or high, of a pair rounded down: the texels gluBuild2DMipmaps
// makes from unsigned bytes.
void halve(const uint32_t* above, int32_t width, int32_t height, uint32_t* below)
{
    if (width == 1 || height == 1) {
        int32_t n = (width * height) / 2;
        for (int32_t i = 0; i < n; ++i) below[i] = meanOfTwo(above[2 * i], above[2 * i + 1]);
        return;
    }
    int32_t w = width / 2, h = height / 2;
    for (int32_t r = 0; r < h; ++r) {
        const uint32_t* top = above + static_cast<size_t>(2 * r) * static_cast<size_t>(width);
        const uint32_t* bottom = top + width;
        uint32_t* out = below + static_cast<size_t>(r) * static_cast<size_t>(w);
        for (int32_t c = 0; c < w; ++c) out[c] = meanOfFour(top[2 * c], top[2 * c + 1], bottom[2 * c], bottom[2 * c + 1]);
    }
}

// gluBuild2DMipmaps on a copy of the pixels followed by a zeroed margin of
// a row and a few pixels: when it rescales a size that is not a power of two,
// the builder reads a pixel past the end of its input (with weight zero, so
// the margin changes no texel), and an image that ends where its memory ends
// would crash it. Nothing is built when the copy cannot be had.
void buildMipmapsWithGlu(int32_t width, int32_t height, const uint32_t* pixels)
{
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    const size_t margin = static_cast<size_t>(width) + 4;
    auto* copy = static_cast<uint32_t*>(std::calloc(count + margin, sizeof(uint32_t)));
    if (copy == nullptr) return;
    std::memcpy(copy, pixels, count * sizeof(uint32_t));
    gluBuild2DMipmaps(GL_TEXTURE_2D, 4, width, height, GL_RGBA, GL_UNSIGNED_BYTE, copy);
    std::free(copy);
}

// All mipmap levels of the bound GL_TEXTURE_2D from RGBA pixels, with the
// texels gluBuild2DMipmaps would give them. Sizes that are powers of two and
// fit are shrunk here, a good deal faster; other sizes (which the builder
// rescales first) and a failed scratch allocation go to gluBuild2DMipmaps.
void buildMipmaps(int32_t width, int32_t height, const uint32_t* pixels)
{
    // A size the context cannot hold, or GLU's byte counts cannot carry,
    // builds nothing: the texture stays without levels and draws as none.
    const int32_t largest = largestTextureSide();
    if (width <= 0 || height <= 0 || width > largest || height > largest) return;
    // Levels alternate between two slots of a scratch buffer, sized for
    // levels 1 and 2; each later level fits where the level two above it was.
    auto next = [](int32_t n) { return n > 1 ? n / 2 : 1; };
    size_t firstSlot = static_cast<size_t>(next(width)) * static_cast<size_t>(next(height));
    size_t secondSlot = static_cast<size_t>(next(next(width))) * static_cast<size_t>(next(next(height)));
    uint32_t* scratch = nullptr;
    if (isPowerOfTwo(width) && isPowerOfTwo(height) && width <= largest && height <= largest)
        scratch = static_cast<uint32_t*>(std::malloc((firstSlot + secondSlot) * sizeof(uint32_t)));
    if (scratch == nullptr) {
        buildMipmapsWithGlu(width, height, pixels);
        return;
    }
    // Tightly packed rows whatever the caller left in the unpack state.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    const uint32_t* above = pixels;
    uint32_t* slots[2] = {scratch, scratch + firstSlot};
    for (GLint level = 1; width > 1 || height > 1; ++level) {
        uint32_t* below = slots[(level - 1) & 1];
        halve(above, width, height, below);
        width = next(width);
        height = next(height);
        glTexImage2D(GL_TEXTURE_2D, level, 4, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, below);
        above = below;
    }
    glPopClientAttrib();
    std::free(scratch);
}

}  // namespace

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

void Texture::upload(const base::RgbaImage& image, int filterMode)
{
    width = image.columns;
    height = image.rows;
    glBindTexture(GL_TEXTURE_2D, name);
    GLint minFilter = filterMode == 0 ? GL_NEAREST : filterMode == 1 ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR;
    GLint magFilter = filterMode == 0 ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    if (filterMode == 2) {
        // The mipmap builder reads the pixels to shrink them; without any
        // there is nothing to build.
        if (image.pixels == nullptr) return;
        buildMipmaps(width, height, image.pixels);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, 4, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels);
    }
}

uint32_t makeMipmappedTexture(const base::RgbaImage& image)
{
    GLuint n = 0;
    glGenTextures(1, &n);
    glBindTexture(GL_TEXTURE_2D, n);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    if (image.pixels != nullptr) buildMipmaps(image.columns, image.rows, image.pixels);
    return n;
}

}  // namespace textures
