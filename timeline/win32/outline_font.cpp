#include "timeline/outline_font.h"

#include <cstddef>
#include <cstdio>

#include "base/gl.h"
#include "platform/win32/window_device.h"

namespace timeline {

// GDI's outline glyphs through WGL: 256 display lists of filled glyphs in em
// units, extruded 0.2 deep towards -z, each ending with the move by its
// advance, and their metrics in the same units.
static_assert(sizeof(GlyphMetricsFloat) == sizeof(GLYPHMETRICSFLOAT));
static_assert(offsetof(GlyphMetricsFloat, gmfCellIncX) == offsetof(GLYPHMETRICSFLOAT, gmfCellIncX));

void createOutlineFont(OutlineFont& font)
{
    font = OutlineFont{};
    const GLuint base = glGenLists(256);
    HFONT face = CreateFontA(-12, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, 0, "Verdana");
    // The window's own device context, the GL one (its class owns it, so
    // it is not released here).
    HDC dc = platform::windowDeviceContext();
    bool made = false;
    if (base != 0 && face != nullptr && dc != nullptr) {
        HGDIOBJ before = SelectObject(dc, face);
        GLYPHMETRICSFLOAT metrics[256];
        made = wglUseFontOutlinesA(dc, 0, 256, base, 0.0f, 0.2f, WGL_FONT_POLYGONS, metrics) != FALSE;
        if (made) {
            for (int code = 0; code < 256; ++code) {
                const GLYPHMETRICSFLOAT& m = metrics[code];
                font.metrics[code] = GlyphMetricsFloat{m.gmfBlackBoxX, m.gmfBlackBoxY,
                                                       GlyphPoint{m.gmfptGlyphOrigin.x, m.gmfptGlyphOrigin.y},
                                                       m.gmfCellIncX, m.gmfCellIncY};
            }
        }
        // Give the GL device context its font back.
        SelectObject(dc, before);
    }
    if (face != nullptr) DeleteObject(face);
    if (made) {
        font.listBase = base;
        return;
    }
    if (base != 0) glDeleteLists(base, 256);
    // Made once at start-up, so this is said once; the demo goes on without letters.
    std::fprintf(stderr, "No outline font (Verdana Bold) could be made: the captions stay blank.\n");
}

std::shared_ptr<const OutlineGlyphs> prepareOutlineGlyphs() { return nullptr; }

void createOutlineFont(OutlineFont& font, const OutlineGlyphs*) { createOutlineFont(font); }

}  // namespace timeline
