// Prints a hash of each procedural texture the program paints at start-up:
// the six sky faces and the board. Built on every system; the Windows tests
// compare its output under Wine with the Linux build's, texel for texel.
#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "base/image.h"
#include "textures/procedural_textures.h"
#include "models/trace_tables.h"

namespace {

// FNV-1a over the pixel words, byte by byte in memory order (R, G, B, A).
uint64_t hashPixels(const base::RgbaImage& image)
{
    uint64_t h = 14695981039346656037ull;
    for (int32_t i = 0; i < image.count; ++i) {
        for (int shift = 0; shift < 32; shift += 8) {
            h ^= (image.pixels[i] >> shift) & 0xFFu;
            h *= 1099511628211ull;
        }
    }
    return h;
}

}  // namespace

int main()
{
    for (int32_t face = 0; face < 6; ++face) {
        base::RgbaImage sky = base::makeOwnedImage(256, 256);
        if (sky.count == 0) return 1;
        textures::paintSkyFace(sky, face);
        std::printf("sky face %" PRId32 " %016" PRIx64 "\n", face, hashPixels(sky));
        base::releaseImage(sky);
    }
    base::RgbaImage board = base::makeOwnedImage(1024, 1024);
    if (board.count == 0) return 1;
    textures::paintBoardImage(board, models::padPointTable(), models::tracePointTable(), models::traceLinkTable());
    std::printf("board %016" PRIx64 "\n", hashPixels(board));
    base::releaseImage(board);
    return 0;
}
