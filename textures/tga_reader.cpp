#include "textures/tga_reader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/data_file.h"

namespace textures {

namespace {

// Frees the 24-bit row buffer on every way out.
struct BufferFree {
    unsigned char* bytes;
    ~BufferFree() { std::free(bytes); }
};

// The file's bytes, taken from the front.
struct ByteReader {
    const unsigned char* at;
    const unsigned char* end;
    size_t left() const { return static_cast<size_t>(end - at); }
    // Copies n bytes when that many are left; false, taking none, otherwise.
    bool take(void* into, size_t n)
    {
        if (left() < n) return false;
        std::memcpy(into, at, n);
        at += n;
        return true;
    }
};

}  // namespace

bool pixelBytesFit(uint64_t statedBytes, uint64_t presentBytes)
{
    return statedBytes <= 2 * presentBytes + truncatedTgaAllowance;
}

base::RgbaImage readTga(const char* path, int32_t largestSide)
{
    base::RgbaImage image;
    if (path == nullptr) return image;
    // Read whole, within the textures' limit: a FIFO, a device or a huge
    // file gives no texture, as a missing one does.
    base::DataFileBytes bytes;
    if (base::readDataFile(path, base::dataFileLimit::texture, bytes) != base::DataFileProblem::none) return image;
    ByteReader file{bytes.begin(), bytes.end()};

    // ID length, colour-map fields and origin: never looked at, so the pixels
    // are always taken from byte 18 as raw true-colour rows.
    unsigned char ignored[12];
    if (!file.take(ignored, sizeof ignored)) return image;
    unsigned char header[6];
    if (!file.take(header, sizeof header)) return image;
    int32_t width = header[0] + 256 * header[1];
    int32_t height = header[2] + 256 * header[3];
    int32_t bits = header[4];
    if (width == 0 || height == 0 || (bits != 24 && bits != 32)) return image;
    // Eighteen bytes can ask for 65535 x 65535 pixels: a size no texture can
    // take is refused before anything is allocated for it, and so is one the
    // file is far too short to have held (see pixelBytesFit).
    if (width > largestSide || height > largestSide) return image;
    const uint64_t statedBytes = uint64_t(width) * uint64_t(height) * uint64_t(bits / 8);
    if (!pixelBytesFit(statedBytes, file.left())) return image;

    image = base::makeOwnedImage(height, width);
    if (image.pixels == nullptr) return image;

    // Stored row k becomes image row k whatever the origin bits say. A row
    // that cannot be read whole ends the reading; it and the rows after it
    // stay zero.
    const size_t rowPixels = static_cast<size_t>(width);
    if (bits == 32) {
        for (int32_t k = 0; k < height; ++k) {
            auto* row = reinterpret_cast<unsigned char*>(image.pixels + static_cast<size_t>(k) * rowPixels);
            if (!file.take(row, rowPixels * 4)) break;
            // Stored B, G, R, A; kept as R, G, B, A.
            for (size_t i = 0; i < rowPixels; ++i) {
                unsigned char blue = row[4 * i];
                row[4 * i] = row[4 * i + 2];
                row[4 * i + 2] = blue;
            }
        }
    } else {
        auto* stored = static_cast<unsigned char*>(std::malloc(rowPixels * 3));
        BufferFree freeStored{stored};
        if (stored == nullptr) {
            base::releaseImage(image);
            return base::RgbaImage{};
        }
        for (int32_t k = 0; k < height; ++k) {
            if (!file.take(stored, rowPixels * 3)) break;
            auto* row = reinterpret_cast<unsigned char*>(image.pixels + static_cast<size_t>(k) * rowPixels);
            // Stored B, G, R; alpha 0, not opaque.
            for (size_t i = 0; i < rowPixels; ++i) {
                row[4 * i] = stored[3 * i + 2];
                row[4 * i + 1] = stored[3 * i + 1];
                row[4 * i + 2] = stored[3 * i];
                row[4 * i + 3] = 0;
            }
        }
    }
    return image;
}

}  // namespace textures
