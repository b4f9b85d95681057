#include "timeline/outline_font.h"

#include "base/gl.h"

namespace timeline {

// The lists are made by each system's createOutlineFont (FreeType on Linux,
// the GDI outlines on Windows); both lay them out alike, so drawing is shared.
void drawGlyph(const OutlineFont& font, unsigned char character)
{
    if (font.listBase == 0) return;
    glTranslatef(-0.5f * font.metrics[character].gmfCellIncX, 0.0f, 0.1f);
    glCallList(font.listBase + character);
}

}  // namespace timeline
