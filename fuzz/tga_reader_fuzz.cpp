// Feeds arbitrary bytes to readTga through a file, and checks the image it
// gives against what those bytes say: empty unless the header is whole and
// names a non-empty 24- or 32-bit image; otherwise the header's size, every
// stored row that is there whole converted, every other row zero.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "resources/tga_reader.h"

namespace {

// Images larger than this are not checked pixel by pixel; their reading
// path is the same as for small ones, and allocating and scanning gigabytes
// per input would only stall the fuzzer.
constexpr uint64_t largestChecked = uint64_t{1} << 22;

const std::string& scratchFile()
{
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        std::string pattern = std::string(dir != nullptr ? dir : "/tmp") + "/tga_reader_fuzz_XXXXXX";
        int fd = mkstemp(pattern.data());
        if (fd >= 0) close(fd);
        std::atexit([] { std::remove(scratchFile().c_str()); });
        return pattern;
    }();
    return path;
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "tga_reader_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint64_t width = 0, height = 0, bits = 0;
    if (size >= 18) {
        width = data[12] + 256u * data[13];
        height = data[14] + 256u * data[15];
        bits = data[16];
    }
    bool readable = size >= 18 && width > 0 && height > 0 && (bits == 24 || bits == 32);
    if (readable && width * height > largestChecked) return 0;

    const std::string& path = scratchFile();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return 0;
    if (size > 0 && std::fwrite(data, 1, size, out) != size) {
        std::fclose(out);
        return 0;
    }
    std::fclose(out);

    RgbaImage image = readTga(path.c_str());
    if (!readable) {
        if (image.pixels != nullptr || image.rows != 0 || image.columns != 0 || image.count != 0)
            fail("an unreadable file gave pixels");
        return 0;
    }
    if (image.pixels == nullptr || image.owns == 0) fail("a readable file gave no owned pixels");
    if (static_cast<uint64_t>(image.rows) != height || static_cast<uint64_t>(image.columns) != width ||
        static_cast<uint64_t>(image.count) != width * height)
        fail("the image does not have the header's size");
    const uint64_t bytesPerPixel = bits / 8, rowBytes = width * bytesPerPixel;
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
    releaseImage(image);
    return 0;
}
