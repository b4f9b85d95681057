#include "timeline/outline_font.h"

#include <cstdio>
#include <memory>

#include "timeline/linux/glyph_lists.h"

namespace timeline {

void buildOutlineGlyphs(OutlineGlyphs& glyphs, const FontFile& file)
{
    // Set to true only after the last code, so a font file that does not open leaves it false.
    glyphs.found = false;
    FontFace face;
    if (file.path.empty() || !face.open(file.path.c_str(), file.index)) return;
    for (int code = 0; code < 256; ++code) {
        GlyphShape shape;
        // A glyph FreeType cannot load keeps an empty list and no advance.
        const bool loaded = face.loadGlyph(static_cast<unsigned char>(code), shape);
        glyphs.meshes[code] = loaded ? buildGlyphMesh(shape.outline) : GlyphMesh{};
        glyphs.metrics[code] = shape.metrics;
    }
    glyphs.found = true;
}

bool compileOutlineFont(OutlineFont& font, const FontFile& file)
{
    auto glyphs = std::make_unique<OutlineGlyphs>();
    buildOutlineGlyphs(*glyphs, file);
    return compileOutlineFont(font, *glyphs);
}

std::shared_ptr<const OutlineGlyphs> prepareOutlineGlyphs()
{
    auto glyphs = std::make_shared<OutlineGlyphs>();
    buildOutlineGlyphs(*glyphs, findLetterFontFile());
    return glyphs;
}

void createOutlineFont(OutlineFont& font)
{
    // The temporary shared pointer lives until the call returns, so the raw pointer stays valid
    // throughout.
    createOutlineFont(font, prepareOutlineGlyphs().get());
}

void createOutlineFont(OutlineFont& font, const OutlineGlyphs* glyphs)
{
    if (glyphs != nullptr && compileOutlineFont(font, *glyphs)) return;
    font = OutlineFont{};
    // Made once at start-up, so this is said once; the demo goes on without letters.
    std::fprintf(stderr, "No outline font (Verdana Bold or DejaVu Sans Bold) could be loaded: the captions stay blank.\n");
}

}  // namespace timeline
