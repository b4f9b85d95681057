/*
 * Appends a file to the vector in 64 KiB chunks, so its size need not be known beforehand.
 */
#include "audio/file_bytes.h"

#include <cstdio>

namespace audio {

bool readWholeFile(const char* path, std::vector<unsigned char>& bytes)
{
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    unsigned char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    // A zero read means end or error; only ferror tells which.
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

}  // namespace audio
