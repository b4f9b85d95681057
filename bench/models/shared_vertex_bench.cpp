#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "models/model.h"
#include "models/model_reader.h"

namespace {

// Model files whose surfaces crowd onto a few vertices: every surface is
// listed at each of them, so smoothing visits long lists.
enum class Crowd { stacked, flatFan, cone };

// stacked: n triangles over the same three vertices. flatFan: n triangles
// around one centre vertex on a flat disc, each rim vertex shared by two.
// cone: the same fan with its centre raised, so that no two faces at the
// centre share a direction.
std::string crowdedModel(Crowd kind, int n)
{
    std::string text = "AC3Db\nMATERIAL \"m\" rgb 1 1 1 amb 0.2 0.2 0.2 emis 0 0 0 spec 1 1 1 shi 40 trans 0\n"
                       "OBJECT world\nkids 1\nOBJECT poly\nname \"crowd\"\nloc 0 0 0\n";
    char line[96];
    if (kind == Crowd::stacked) {
        text += "numvert 3\n0 0 0\n1 0 0\n0 1 0\n";
    } else {
        text += "numvert " + std::to_string(n + 1) + (kind == Crowd::cone ? "\n0 0.2 0\n" : "\n0 0 0\n");
        for (int k = 0; k < n; ++k) {
            double a = 2 * M_PI * k / n;
            std::snprintf(line, sizeof line, "%.6f 0 %.6f\n", std::cos(a), -std::sin(a));
            text += line;
        }
    }
    text += "numsurf " + std::to_string(n) + "\n";
    for (int k = 0; k < n; ++k) {
        int b = kind == Crowd::stacked ? 1 : 1 + k;
        int c = kind == Crowd::stacked ? 2 : 1 + (k + 1) % n;
        std::snprintf(line, sizeof line, "SURF 0x10\nmat 0\nrefs 3\n0 0 0\n%d 1 0\n%d 0 1\n", b, c);
        text += line;
    }
    return text + "kids 0\n";
}

// Reading and preparing the whole file, as Model::load does apart from its
// textures. The argument is the number of surfaces.
void loadCrowded(benchmark::State& state, Crowd kind)
{
    const int n = static_cast<int>(state.range(0));
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp != nullptr ? tmp : "/tmp") + "/invite_crowd_bench_XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) {
        state.SkipWithError("cannot make a temporary folder");
        return;
    }
    const std::string path = folder + "/crowd.ac";
    const std::string text = crowdedModel(kind, n);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file != nullptr) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
        for (auto _ : state) {
            models::Model model;
            models::readModelFile(model, path.c_str());
            benchmark::DoNotOptimize(model.objects.data());
        }
        state.SetItemsProcessed(state.iterations() * n);
        state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    } else {
        state.SkipWithError("cannot write the model file");
    }
    std::remove(path.c_str());
    rmdir(folder.c_str());
}

void BM_LoadStackedTriangles(benchmark::State& state) { loadCrowded(state, Crowd::stacked); }
void BM_LoadFlatFan(benchmark::State& state) { loadCrowded(state, Crowd::flatFan); }
void BM_LoadCone(benchmark::State& state) { loadCrowded(state, Crowd::cone); }

BENCHMARK(BM_LoadStackedTriangles)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFlatFan)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
// The tip of a cone: every surface within the smoothing angle of all the
// others, the case that took the square of the share count (25.7 s at 80 k).
BENCHMARK(BM_LoadCone)->Arg(10000)->Arg(20000)->Arg(40000)->Arg(80000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
