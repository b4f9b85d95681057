// Writes the letters' font as a glyph mesh file for the browser build: the
// 256 glyph meshes and metrics built from the font the Linux program finds,
// exactly as it builds them at start-up (timeline/glyph_mesh_file.h has the
// layout). The file is read back before the tool succeeds, so the build
// never carries one the reader would refuse.
//   invite_glyph_meshes <output file>
#include <cstdio>
#include <memory>

#include "timeline/glyph_mesh_file.h"
#include "timeline/linux/font_face.h"
#include "timeline/linux/glyph_lists.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: invite_glyph_meshes <output file>\n");
        return 2;
    }
    const char* output = argv[1];
    const timeline::FontFile file = timeline::findLetterFontFile();
    auto glyphs = std::make_unique<timeline::OutlineGlyphs>();
    timeline::buildOutlineGlyphs(*glyphs, file);
    if (!glyphs->found) {
        std::fprintf(stderr, "invite_glyph_meshes: no letter font (Verdana Bold or DejaVu Sans Bold) could be loaded\n");
        return 1;
    }
    if (!timeline::writeGlyphMeshFile(output, *glyphs)) {
        std::fprintf(stderr, "invite_glyph_meshes: cannot write %s\n", output);
        return 1;
    }
    auto back = std::make_unique<timeline::OutlineGlyphs>();
    if (!timeline::readGlyphMeshFile(output, *back)) {
        std::fprintf(stderr, "invite_glyph_meshes: %s does not read back from %s\n", output, file.path.c_str());
        std::remove(output);
        return 1;
    }
    return 0;
}
