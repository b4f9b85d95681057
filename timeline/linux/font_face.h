#pragma once

#include <cstdint>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "timeline/linux/glyph_outline.h"
#include "timeline/outline_font.h"

namespace timeline {

struct FontFile {
    std::string path;   // empty: none found
    int index = 0;      // face within the file
};

// The font file for the letters: the system's match for a bold "Verdana",
// else a bold DejaVu Sans, else any bold sans; the first one that opens as a
// scalable outline font with every printable ASCII character.
FontFile findLetterFontFile();

// The Unicode character that byte code stands for in the Windows-1252 code
// page; the five codes that page leaves free map to themselves.
uint32_t windows1252ToUnicode(unsigned char code);

// One glyph in em units: its flattened outline and its metrics.
struct GlyphShape {
    GlyphContours outline;
    GlyphMetricsFloat metrics;
};

// A FreeType library instance and one face opened in it, read in font units
// without hinting. Owns both.
class FontFace {
public:
    FontFace() = default;
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // False when the file does not open as a scalable font.
    bool open(const char* fileName, int faceIndex = 0);
    bool isOpen() const { return face_ != nullptr; }
    // Whether the face maps the Unicode character to a glyph of its own.
    bool hasCharacter(uint32_t unicode) const;
    // The glyph of a Windows-1252 code (the face's missing-glyph shape when
    // it has none). False when FreeType cannot load it.
    bool loadGlyph(unsigned char code, GlyphShape& shape) const;
    const char* familyName() const;

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

}  // namespace timeline
