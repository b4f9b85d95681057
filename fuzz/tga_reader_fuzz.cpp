// Feeds arbitrary bytes to the path a model's texture file takes: readTga
// with the limit of a real (headless) GL context, then makeMipmappedTexture.
// The image must match what the bytes say: empty unless the header is whole,
// names a non-empty 24- or 32-bit image the context can hold and the file is
// long enough for it; otherwise the header's size, every stored row that is
// there whole converted, every other row zero. A texture made from it has
// levels exactly when the image has pixels.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "fuzz/scratch_file.h"
#include "base/gl.h"
#include "platform/linux/offscreen_gl.h"
#include "textures/texture.h"
#include "textures/tga_reader.h"

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "tga_reader_fuzz: %s\n", what);
    std::abort();
}

// One context for the whole run; without one (no EGL, no display) the reader
// is still fuzzed against the fixed ceiling.
bool haveContext()
{
    static platform::OffscreenGl* gl = [] {
        auto* made = new platform::OffscreenGl;
        if (!made->open(16, 16)) {
            std::fprintf(stderr, "tga_reader_fuzz: no GL context (%s), reader only\n", made->error());
            delete made;
            return static_cast<platform::OffscreenGl*>(nullptr);
        }
        return made;
    }();
    return gl != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const bool gl = haveContext();
    const int64_t largest = textures::largestTextureSide();
    if (largest <= 0 || largest > base::largestImageSide) fail("a texture limit out of range");

    uint64_t width = 0, height = 0, bits = 0;
    if (size >= 18) {
        width = data[12] + 256u * data[13];
        height = data[14] + 256u * data[15];
        bits = data[16];
    }
    const uint64_t bytesPerPixel = bits / 8;
    const bool readable = size >= 18 && width > 0 && height > 0 && (bits == 24 || bits == 32) &&
                          width <= uint64_t(largest) && height <= uint64_t(largest) &&
                          textures::pixelBytesFit(width * height * bytesPerPixel, size - 18);

    ScratchFile scratch("tga_reader_fuzz", data, size);
    if (!scratch.written) return 0;
    const std::string& path = scratch.path;

    base::RgbaImage image = textures::readTga(path.c_str(), static_cast<int32_t>(largest));
    if (!readable) {
        if (image.pixels != nullptr || image.rows != 0 || image.columns != 0 || image.count != 0)
            fail("an unreadable file gave pixels");
        return 0;
    }
    if (image.pixels == nullptr || image.owns == 0) fail("a readable file gave no owned pixels");
    if (static_cast<uint64_t>(image.rows) != height || static_cast<uint64_t>(image.columns) != width ||
        static_cast<uint64_t>(image.count) != width * height)
        fail("the image does not have the header's size");
    const uint64_t rowBytes = width * bytesPerPixel;
    const uint64_t wholeRows = (size - 18) / rowBytes;
    for (uint64_t r = 0; r < height; ++r) {
        for (uint64_t c = 0; c < width; ++c) {
            uint32_t want = 0;
            if (r < wholeRows) {
                const uint8_t* b = data + 18 + r * rowBytes + c * bytesPerPixel;
                want = uint32_t{b[2]} | uint32_t{b[1]} << 8 | uint32_t{b[0]} << 16 | (bits == 32 ? uint32_t{b[3]} << 24 : 0u);
            }
            if (image.pixels[r * width + c] != want) fail("a pixel differs from the file's bytes");
        }
    }

    if (gl) {
        // As loadTextures does with a readable image.
        uint32_t name = textures::makeMipmappedTexture(image);
        if (name == 0) fail("no texture name");
        GLint levelWidth = 0, levelHeight = 0;
        glBindTexture(GL_TEXTURE_2D, name);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &levelWidth);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &levelHeight);
        // GLU rescales a side that is not a power of two to a near one, and
        // halves both while the context cannot hold them.
        if (levelWidth <= 0 || levelHeight <= 0 || levelWidth > largest || levelHeight > largest)
            fail("the texture has no level 0 the context can hold");
        GLuint n = name;
        glDeleteTextures(1, &n);
        if (glGetError() != GL_NO_ERROR) fail("a GL error");
    }
    base::releaseImage(image);
    return 0;
}
