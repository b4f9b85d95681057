#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace png {

// An 8-bit picture in memory, top row first, channels per pixel interleaved
// (3: RGB, 4: RGBA).
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 4;
    std::vector<uint8_t> pixels;
};

// Writes the picture as a PNG of its channels. The same pixels always give
// the same file: no time stamp or other varying chunk is written. Level is
// zlib's, 0 to 9. Returns false with the reason in error.
bool writePng(const char* path, const Picture& picture, int level, std::string& error);

// Reads an 8-bit (or palette or grey) PNG as RGBA or RGB, as it holds.
bool readPng(const char* path, Picture& picture, std::string& error);

}  // namespace png
