#pragma once

#include <vector>

namespace audio {

// The whole of a file's bytes, appended to bytes; false when it cannot be
// opened or read to its end. The decoders take their input from memory.
bool readWholeFile(const char* path, std::vector<unsigned char>& bytes);

}  // namespace audio
