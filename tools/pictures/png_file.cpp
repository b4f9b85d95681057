/*
 * Unpacks pixel words into a tightly packed red, green, blue byte buffer, top row first, and hands
 * it to libpng's simplified write interface. The top byte of each word is dropped.
 */
#include "png_file.h"

#include <png.h>

#include <cstdio>
#include <cstring>

bool writePng(const std::string& path, const std::vector<uint32_t>& words, int columns, int rows,
              bool bottomRowFirst)
{
    std::vector<unsigned char> bytes;
    bytes.reserve(words.size() * 3);
    for (int y = 0; y < rows; ++y) {
        // With four rows stored bottom first, y = 0 reads row 3 and y = 3 reads row 0.
        int row = bottomRowFirst ? rows - 1 - y : y;
        for (int x = 0; x < columns; ++x) {
            // words must hold at least rows * columns entries, row after row without padding.
            uint32_t w = words[size_t(row) * size_t(columns) + size_t(x)];
            bytes.push_back(static_cast<unsigned char>(w & 0xffu));
            bytes.push_back(static_cast<unsigned char>((w >> 8) & 0xffu));
            bytes.push_back(static_cast<unsigned char>((w >> 16) & 0xffu));
        }
    }
    png_image image;
    // libpng expects the fields not set below to be zero.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(columns);
    image.height = png_uint_32(rows);
    image.format = PNG_FORMAT_RGB;
    if (png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) == 0) {
        std::fprintf(stderr, "picture generator: cannot write %s: %s\n", path.c_str(), image.message);
        return false;
    }
    return true;
}
