#include "timeline/glyph_lists.h"

#include "base/gl.h"

namespace timeline {

// The lists from the meshes, the same on every system that builds its font
// from meshes (from the font file at start-up on Linux, from the glyph mesh
// file in the browser).
void compileGlyphList(uint32_t list, const GlyphMesh& mesh, float advance)
{
    glNewList(list, GL_COMPILE);
    if (!mesh.capTriangles.empty()) {
        glBegin(GL_TRIANGLES);
        glNormal3f(0.0f, 0.0f, 1.0f);
        for (const GlyphPoint& p : mesh.capTriangles) glVertex3f(p.x, p.y, 0.0f);
        // The back cap faces away: the same triangles, turned the other way.
        glNormal3f(0.0f, 0.0f, -1.0f);
        for (size_t i = 0; i + 2 < mesh.capTriangles.size(); i += 3) {
            glVertex3f(mesh.capTriangles[i].x, mesh.capTriangles[i].y, -glyphDepth);
            glVertex3f(mesh.capTriangles[i + 2].x, mesh.capTriangles[i + 2].y, -glyphDepth);
            glVertex3f(mesh.capTriangles[i + 1].x, mesh.capTriangles[i + 1].y, -glyphDepth);
        }
        glEnd();
    }
    if (!mesh.walls.empty()) {
        glBegin(GL_QUADS);
        for (const GlyphWall& w : mesh.walls) {
            glNormal3f(w.normal.x, w.normal.y, 0.0f);
            // Counter-clockwise seen from outside the letter.
            const bool leftIsOut = (w.to.x - w.from.x) * w.normal.y - (w.to.y - w.from.y) * w.normal.x > 0.0f;
            const GlyphPoint a = leftIsOut ? w.from : w.to;
            const GlyphPoint b = leftIsOut ? w.to : w.from;
            glVertex3f(a.x, a.y, 0.0f);
            glVertex3f(b.x, b.y, 0.0f);
            glVertex3f(b.x, b.y, -glyphDepth);
            glVertex3f(a.x, a.y, -glyphDepth);
        }
        glEnd();
    }
    glTranslatef(advance, 0.0f, 0.0f);
    glEndList();
}

bool compileOutlineFont(OutlineFont& font, const OutlineGlyphs& glyphs)
{
    font = OutlineFont{};
    if (!glyphs.found) return false;
    const GLuint base = glGenLists(256);
    if (base == 0) return false;
    for (int code = 0; code < 256; ++code) {
        compileGlyphList(base + static_cast<uint32_t>(code), glyphs.meshes[code], glyphs.metrics[code].gmfCellIncX);
        font.metrics[code] = glyphs.metrics[code];
    }
    font.listBase = base;
    return true;
}

}  // namespace timeline
