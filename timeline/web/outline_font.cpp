#include "timeline/outline_font.h"

#include <cstdio>
#include <memory>

#include "timeline/glyph_lists.h"
#include "timeline/glyph_mesh.h"
#include "timeline/glyph_mesh_file.h"

namespace timeline {

namespace {

// The letters' glyph meshes, written at build time from the font the Linux
// program finds (tools/glyph_meshes/): a page has no font files to read.
constexpr const char* glyphMeshFile = "data/glyphs.dat";

}  // namespace

std::shared_ptr<const OutlineGlyphs> prepareOutlineGlyphs()
{
    auto glyphs = std::make_shared<OutlineGlyphs>();
    // A missing or damaged file leaves glyphs.found false: no letters.
    readGlyphMeshFile(glyphMeshFile, *glyphs);
    return glyphs;
}

void createOutlineFont(OutlineFont& font) { createOutlineFont(font, prepareOutlineGlyphs().get()); }

void createOutlineFont(OutlineFont& font, const OutlineGlyphs* glyphs)
{
    if (glyphs != nullptr && compileOutlineFont(font, *glyphs)) return;
    font = OutlineFont{};
    // Made once at start-up, so this is said once; the demo goes on without letters.
    std::fprintf(stderr, "No outline font could be read from %s: the captions stay blank.\n", glyphMeshFile);
}

}  // namespace timeline
