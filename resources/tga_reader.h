#pragma once

#include "resources/image.h"

// Reads an uncompressed 24- or 32-bit TGA file into an owned image, rows in
// stored order; an empty image when the file is missing, short or unsupported.
RgbaImage readTga(const char* path);
