#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes pixel words (0xAABBGGRR) as an 8-bit RGB PNG, upright: when the
// words are stored bottom row first, the rows are turned back. The PNG shows
// exactly the bytes the program carries.
bool writePng(const std::string& path, const std::vector<uint32_t>& words, int columns, int rows,
              bool bottomRowFirst);
