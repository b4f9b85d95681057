#pragma once

#include <cstdint>

#include "timeline/glyph_mesh.h"
#include "timeline/outline_font.h"

namespace timeline {

// How deep the letters are extruded, in em units, from z = 0 towards -z.
constexpr float glyphDepth = 0.2f;

// Compiles one display list per code 0 to 255 from the glyphs into font,
// with the metrics. False, and listBase 0, when there is no font or no
// lists can be had. Needs a current GL context.
bool compileOutlineFont(OutlineFont& font, const OutlineGlyphs& glyphs);

// One glyph's list: both caps and the walls with their normals, then the
// move by the advance to where the next glyph would start.
void compileGlyphList(uint32_t list, const GlyphMesh& mesh, float advance);

}  // namespace timeline
