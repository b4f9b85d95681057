#pragma once

#include <cstdint>

#include "timeline/linux/font_face.h"
#include "timeline/linux/glyph_outline.h"
#include "timeline/outline_font.h"

// How deep the letters are extruded, in em units, from z = 0 towards -z.
constexpr float glyphDepth = 0.2f;

// Every glyph of the letters' font built in memory, ready to be compiled
// into lists: the work of the font that needs no GL context, so it may run
// on any thread.
struct OutlineGlyphs {
    bool found = false;   // false: the file gives no font
    GlyphMesh meshes[256];
    GlyphMetricsFloat metrics[256];
};
// The meshes and metrics of codes 0 to 255 from the font file.
void buildOutlineGlyphs(OutlineGlyphs& glyphs, const FontFile& file);

// Compiles one display list per code 0 to 255 from the glyphs into font,
// with the metrics. False, and listBase 0, when there is no font or no
// lists can be had. Needs a current GL context.
bool compileOutlineFont(OutlineFont& font, const OutlineGlyphs& glyphs);
// Both steps from the font file.
bool compileOutlineFont(OutlineFont& font, const FontFile& file);

// One glyph's list: both caps and the walls with their normals, then the
// move by the advance to where the next glyph would start.
void compileGlyphList(uint32_t list, const GlyphMesh& mesh, float advance);
