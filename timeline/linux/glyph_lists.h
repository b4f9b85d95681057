#pragma once

#include "timeline/glyph_lists.h"
#include "timeline/glyph_mesh.h"
#include "timeline/linux/font_face.h"
#include "timeline/outline_font.h"

namespace timeline {

// The meshes and metrics of codes 0 to 255 from the font file.
void buildOutlineGlyphs(OutlineGlyphs& glyphs, const FontFile& file);

// Builds the glyphs from the font file and compiles them (glyph_lists.h).
bool compileOutlineFont(OutlineFont& font, const FontFile& file);

}  // namespace timeline
