// Writes the program's icon as a Windows icon file (.ico) with one 32 x 32
// image of 32-bit pixels, for the Windows build's icon resource 101.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/program_icon.h"

namespace {

void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s icon.ico\n", argv[0]);
        return 2;
    }
    constexpr uint32_t n = platform::programIconSize;
    std::vector<uint8_t> rgba(n * n * 4);
    platform::drawProgramIcon(rgba.data());

    // The image: a bitmap header whose height counts the colour rows and the
    // transparency mask rows, the colour rows bottom first as B, G, R, A, then
    // the 1-bit mask (all clear: the alpha channel says what shows).
    const uint32_t maskRowBytes = ((n + 31) / 32) * 4;
    const uint32_t imageBytes = 40 + n * n * 4 + maskRowBytes * n;
    std::vector<uint8_t> out;
    put16(out, 0);   // reserved
    put16(out, 1);   // an icon
    put16(out, 1);   // one image
    out.push_back(static_cast<uint8_t>(n));
    out.push_back(static_cast<uint8_t>(n));
    out.push_back(0);   // no palette
    out.push_back(0);
    put16(out, 1);    // planes
    put16(out, 32);   // bits per pixel
    put32(out, imageBytes);
    put32(out, 6 + 16);   // where the image starts
    put32(out, 40);
    put32(out, n);
    put32(out, 2 * n);
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);   // no compression
    put32(out, n * n * 4 + maskRowBytes * n);
    for (int i = 0; i < 4; ++i) put32(out, 0);
    for (uint32_t row = 0; row < n; ++row) {
        const uint8_t* p = rgba.data() + (n - 1 - row) * n * 4;
        for (uint32_t x = 0; x < n; ++x, p += 4) {
            out.push_back(p[2]);
            out.push_back(p[1]);
            out.push_back(p[0]);
            out.push_back(p[3]);
        }
    }
    out.insert(out.end(), maskRowBytes * n, 0);

    std::FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    if (std::fclose(f) != 0 || !written) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
