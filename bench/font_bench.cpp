// Compiling the letters' 256 display lists from glyphs built ahead: the
// largest piece of GL work made before the first frame. The glyphs are built
// once; each iteration compiles all lists into the off-screen context, waits
// for the driver with glFinish and deletes them again (not timed).
//
//   bench/invite_bench --benchmark_filter=BM_CompileOutlineFont
//
// Counters: the vertices the lists hold, and the time per vertex.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "base/gl.h"
#include "platform/linux/offscreen_gl.h"
#include "timeline/linux/glyph_lists.h"

namespace {

void BM_CompileOutlineFont(benchmark::State& state)
{
    platform::OffscreenGl gl;
    if (!gl.open(512, 256)) {
        state.SkipWithError(gl.error());
        return;
    }
    const std::shared_ptr<const timeline::OutlineGlyphs> glyphs = timeline::prepareOutlineGlyphs();
    if (glyphs == nullptr || !glyphs->found) {
        state.SkipWithError("no outline font on this machine");
        return;
    }
    size_t vertices = 0;
    for (const timeline::GlyphMesh& mesh : glyphs->meshes) vertices += 2 * mesh.capTriangles.size() + 4 * mesh.walls.size();

    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        timeline::OutlineFont font;
        const bool made = timeline::compileOutlineFont(font, *glyphs);
        glFinish();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!made) {
            state.SkipWithError("no display lists could be made");
            return;
        }
        glDeleteLists(font.listBase, 256);
    }
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["per_vertex"] = benchmark::Counter(static_cast<double>(vertices) * static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CompileOutlineFont)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
