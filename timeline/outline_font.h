#pragma once

#include <cstdint>

struct GlyphPoint {
    float x = 0;
    float y = 0;
};

// Metrics of one outline glyph, in em units (the em height is 1.0).
struct GlyphMetricsFloat {
    float gmfBlackBoxX = 0;
    float gmfBlackBoxY = 0;
    GlyphPoint gmfptGlyphOrigin;
    float gmfCellIncX = 0;   // the advance
    float gmfCellIncY = 0;
};

// 256 display lists of extruded glyphs (codes 128 to 255 as Windows-1252),
// 0.2 deep from z = 0 towards -z, and their metrics.
struct OutlineFont {
    uint32_t listBase = 0;   // 0: no font, the letters draw nothing
    GlyphMetricsFloat metrics[256];
};

// Needs a current GL context. Says once on standard error when no font is found.
void createOutlineFont(OutlineFont& font);
// Draws one character centred on its advance at the current matrix.
void drawGlyph(const OutlineFont& font, unsigned char character);
