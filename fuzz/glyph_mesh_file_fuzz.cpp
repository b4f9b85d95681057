// Glyph mesh files of any content through the reader the browser build loads
// its letters with. A file is either refused, leaving no font at all, or
// taken whole: then every count fits the file, every value is finite, the
// caps are whole triangles, and written again it gives back exactly the
// bytes it was read from (the reader takes nothing the writer would not
// have written).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "timeline/glyph_mesh.h"
#include "timeline/glyph_mesh_file.h"

namespace {

void check(bool holds, const char* what)
{
    if (holds) return;
    std::fprintf(stderr, "glyph mesh file fuzz: %s\n", what);
    std::abort();
}

bool finite(timeline::GlyphPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static auto glyphs = std::make_unique<timeline::OutlineGlyphs>();
    const bool taken = timeline::readGlyphMeshes(data, size, *glyphs);
    check(taken == glyphs->found, "found differs from what the reader said");
    size_t stored = 0;
    for (int code = 0; code < 256; ++code) {
        const timeline::GlyphMesh& mesh = glyphs->meshes[code];
        const timeline::GlyphMetricsFloat& m = glyphs->metrics[code];
        if (!taken) {
            check(mesh.capTriangles.empty() && mesh.walls.empty(), "a refused file left a mesh");
            check(m.gmfCellIncX == 0.0f && m.gmfBlackBoxX == 0.0f, "a refused file left metrics");
            continue;
        }
        check(mesh.capTriangles.size() % 3 == 0, "caps are not whole triangles");
        check(std::isfinite(m.gmfBlackBoxX) && std::isfinite(m.gmfBlackBoxY) && finite(m.gmfptGlyphOrigin) &&
                  std::isfinite(m.gmfCellIncX) && std::isfinite(m.gmfCellIncY),
              "metrics not finite");
        for (const timeline::GlyphPoint& p : mesh.capTriangles) check(finite(p), "cap point not finite");
        for (const timeline::GlyphWall& w : mesh.walls) check(finite(w.from) && finite(w.to) && finite(w.normal), "wall not finite");
        stored += mesh.capTriangles.size() * 8 + mesh.walls.size() * 24;
    }
    if (taken) {
        check(stored <= size, "more was read than the file holds");
        const std::vector<uint8_t> again = timeline::glyphMeshBytes(*glyphs);
        check(again.size() == size && std::equal(again.begin(), again.end(), data), "written again, the bytes differ");
    }
    return 0;
}
