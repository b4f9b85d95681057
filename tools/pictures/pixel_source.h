#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct NamedPixels {
    const char* name;        // the array's name, e.g. "logoPixels"
    const char* extent;      // its extent as written in the header
    std::vector<uint32_t> words;
};

// Writes a C++ source that defines every array as constant pixel words, in
// hex, many to a line (a form the compiler reads quickly). Written to a
// temporary name and renamed, so an interrupted run leaves no half a file.
bool writePixelSource(const std::string& path, const std::vector<NamedPixels>& pictures);
