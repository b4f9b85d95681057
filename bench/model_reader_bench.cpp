#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "models/model.h"
#include "models/model_reader.h"

namespace {

// A sphere of rows x columns quads in AC3D text, its seam and poles shared,
// as a start-up model file would hold it.
std::string sphereText(int rows, int columns)
{
    std::string text = "AC3Db\nMATERIAL \"m\" rgb 1 1 1 amb 0.2 0.2 0.2 emis 0 0 0 spec 1 1 1 shi 40 trans 0\n"
                       "OBJECT world\nkids 1\nOBJECT poly\nname \"sphere\"\nloc 0 0 0\n";
    const int vertexCount = (rows + 1) * columns;
    text += "numvert " + std::to_string(vertexCount) + "\n";
    char line[96];
    for (int i = 0; i <= rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            double th = M_PI * i / rows, ph = 2 * M_PI * j / columns;
            std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", std::sin(th) * std::cos(ph), std::cos(th),
                          std::sin(th) * std::sin(ph));
            text += line;
        }
    }
    text += "numsurf " + std::to_string(rows * columns) + "\n";
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            int a = i * columns + j, b = i * columns + (j + 1) % columns;
            int c = b + columns, d = a + columns;
            std::snprintf(line, sizeof line, "SURF 0x10\nmat 0\nrefs 4\n%d 0 0\n%d 1 0\n%d 1 1\n%d 0 1\n", a, b, c, d);
            text += line;
        }
    }
    return text + "kids 0\n";
}

// Reading and preparing one model file: what Model::load costs at start-up
// apart from its textures. The argument is the number of quads per side.
void BM_ReadModelFile(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const std::string path = "/tmp/invite_model_bench_" + std::to_string(getpid()) + ".ac";
    const std::string text = sphereText(side, 2 * side);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        state.SkipWithError("cannot write the model file");
        return;
    }
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    for (auto _ : state) {
        models::Model model;
        models::readModelFile(model, path.c_str());
        model.computeExtent();
        benchmark::DoNotOptimize(model.extent);
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * side * 2 * side);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadModelFile)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
