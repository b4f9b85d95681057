#pragma once

#include <cstdint>
#include <memory>

namespace timeline {

// The outline font the letters are drawn with: 256 extruded glyphs of a bold
// sans face as display lists, and their metrics in em units.
//   linux/: fontconfig finds "Verdana" bold or a similar sans (DejaVu Sans
//     Bold), FreeType gives its outlines and the GLU tessellator fills them;
//     the glyph meshes are built ahead on any thread (prepareOutlineGlyphs)
//     and compiled into the lists in the context. It stands in for GDI's
//     outline glyphs and gives the same metrics' shape (GlyphMetricsFloat).
//   win32/: GDI's own outline glyphs through WGL (wglUseFontOutlinesA on the
//     main window's device context); nothing is prepared ahead.
//   web/: the glyph meshes read ahead from data/glyphs.dat (written at build
//     time, glyph_mesh_file.h) and compiled into the same lists.
//   outline_font.cpp, shared: drawing one glyph from the lists.
//   glyph_lists.cpp, shared: the lists compiled from glyph meshes
//     (glyph_mesh.h), as Linux makes them and as the browser build does from
//     the glyph mesh file written at build time (glyph_mesh_file.h).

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

// The font's work that needs no GL context, done ahead on any thread: on
// Linux the face is found and every glyph's mesh built (linux/glyph_lists.h).
// GDI makes its glyphs inside the context, so on Windows nothing is done
// ahead and this is null.
struct OutlineGlyphs;
std::shared_ptr<const OutlineGlyphs> prepareOutlineGlyphs();
// createOutlineFont from glyphs prepared ahead.
void createOutlineFont(OutlineFont& font, const OutlineGlyphs* glyphs);
// Draws one character centred on its advance at the current matrix.
void drawGlyph(const OutlineFont& font, unsigned char character);

}  // namespace timeline
