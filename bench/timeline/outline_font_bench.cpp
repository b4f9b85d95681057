/*
 * Times two start-up steps separately: finding the letter font file, and turning all 256 character
 * codes into meshes. The mesh benchmark finds and opens its font before the timed loop, so neither
 * adds to its result.
 */
#include <benchmark/benchmark.h>

#include "timeline/linux/font_face.h"
#include "timeline/linux/glyph_outline.h"

// Start-up cost of the letters' geometry: all 256 glyphs loaded, flattened,
// tessellated and walled, without the display-list upload.
static void BM_AllGlyphMeshes(benchmark::State& state)
{
    const timeline::FontFile file = timeline::findLetterFontFile();
    timeline::FontFace face;
    if (file.path.empty() || !face.open(file.path.c_str(), file.index)) {
        state.SkipWithError("no letter font");
        // SkipWithError only marks the run as failed; the return is what keeps the loop from using
        // an unopened face.
        return;
    }
    size_t triangles = 0;
    for (auto _ : state) {
        // Starts again on each pass, so the counter reports one pass's total however many
        // iterations run.
        triangles = 0;
        for (int code = 0; code < 256; ++code) {
            timeline::GlyphShape shape;
            face.loadGlyph(static_cast<unsigned char>(code), shape);
            const timeline::GlyphMesh mesh = timeline::buildGlyphMesh(shape.outline);
            // Three entries make one triangle: 12 entries add 4.
            triangles += mesh.capTriangles.size() / 3;
            benchmark::DoNotOptimize(mesh.walls.data());
        }
    }
    state.counters["capTriangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_AllGlyphMeshes)->Unit(benchmark::kMillisecond);

static void BM_FindLetterFont(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(timeline::findLetterFontFile());
}
BENCHMARK(BM_FindLetterFont)->Unit(benchmark::kMillisecond);
