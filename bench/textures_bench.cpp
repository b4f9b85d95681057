// Start-up texture generation: the sky faces and the circuit board, pixels
// only and with their upload, each against the plain per-pixel recipe of
// tests/textures/reference_textures.h. Every fast benchmark reports
// `vs_plain`, how many times faster it ran than its plain twin in this run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include "base/gl.h"
#include "models/trace_tables.h"
#include "platform/linux/offscreen_gl.h"
#include "tests/textures/reference_textures.h"
#include "textures/procedural_textures.h"
#include "textures/texture.h"

namespace {

// The context is opened by the first caller and then stays open for the rest of the process,
// shared by the upload benchmarks. The result of the open is kept as well, so after a failure each
// later call returns null without trying again, and callers must test for null before any GL work.
platform::OffscreenGl* context()
{
    static platform::OffscreenGl gl;
    static bool open = gl.open(512, 256);
    if (!open) return nullptr;
    return &gl;
}

// Seconds per iteration of each benchmark run so far, by name.
std::map<std::string, double>& secondsPerRun()
{
    // Lives across benchmark functions, which is how a fast benchmark finds the time its plain
    // twin left behind.
    static std::map<std::string, double> seconds;
    return seconds;
}

// Runs the body once per iteration and times the whole loop with its own clock, because the ratio
// needs a figure that later benchmarks can read. The library may call a benchmark function several
// times while it settles on an iteration count; each call overwrites the entry for its name, so
// the last one stands.
template <typename Body>
void measure(benchmark::State& state, const std::string& name, const std::string& plainName, const Body& body)
{
    using Clock = std::chrono::steady_clock;
    int64_t runs = 0;
    auto start = Clock::now();
    for (auto _ : state) {
        body();
        ++runs;
    }
    // An average over the loop: 10 runs in 0.5 s store 0.05 s.
    double seconds = std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(runs);
    secondsPerRun()[name] = seconds;
    // An empty plain name marks a benchmark that is itself the yardstick. If the twin has not run,
    // for instance because a filter left it out, the counter is simply not reported. With 0.2 s
    // stored for the twin and 0.05 s here, vs_plain is 4.
    if (!plainName.empty()) {
        auto plain = secondsPerRun().find(plainName);
        if (plain != secondsPerRun().end()) state.counters["vs_plain"] = plain->second / seconds;
    }
}

void plainSkyPixels(base::RgbaImage& face)
{
    // All six faces are painted over the same image, so its pixels must be shown to the optimiser
    // after each one, before the next overwrites them.
    for (int32_t f = 0; f < 6; ++f) {
        reference::skyFace(face, f);
        benchmark::DoNotOptimize(face.pixels);
    }
}

void plainSkyWithUpload(base::RgbaImage& face, textures::Texture (&faces)[6])
{
    for (int32_t f = 0; f < 6; ++f) {
        reference::skyFace(face, f);
        faces[f].upload(face, 1);
        // The wrap mode goes to whichever texture is bound, so these two calls depend on the
        // upload just above leaving this face bound.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    // GL may queue work and return early; waiting here puts the cost of the uploads inside the
    // measured time.
    glFinish();
}

void SkyPixelsPlain(benchmark::State& state)
{
    // Made and released outside the measured body, so allocation is not part of the pixel figures.
    base::RgbaImage face = base::makeOwnedImage(256, 256);
    measure(state, "sky pixels plain", "", [&] { plainSkyPixels(face); });
    base::releaseImage(face);
}

void SkyPixels(benchmark::State& state)
{
    base::RgbaImage face = base::makeOwnedImage(256, 256);
    // The second name must match the twin's own name letter for letter, since it is the key of the
    // lookup.
    measure(state, "sky pixels", "sky pixels plain", [&] {
        for (int32_t f = 0; f < 6; ++f) {
            textures::paintSkyFace(face, f);
            benchmark::DoNotOptimize(face.pixels);
        }
    });
    base::releaseImage(face);
}

void SkyWithUploadPlain(benchmark::State& state)
{
    if (context() == nullptr) {
        state.SkipWithError("no GL context");
        return;
    }
    base::RgbaImage face = base::makeOwnedImage(256, 256);
    textures::Texture faces[6];
    measure(state, "sky upload plain", "", [&] { plainSkyWithUpload(face, faces); });
    base::releaseImage(face);
}

void SkyWithUpload(benchmark::State& state)
{
    if (context() == nullptr) {
        state.SkipWithError("no GL context");
        return;
    }
    textures::Texture faces[6];
    measure(state, "sky upload", "sky upload plain", [&] {
        // Takes only the textures, so whatever the function does for scratch pixels is counted in
        // this time, while the plain twin paints into an image made beforehand.
        textures::generateSkyFaces(faces);
        glFinish();
    });
}

void BoardPixelsPlain(benchmark::State& state)
{
    base::RgbaImage board = base::makeOwnedImage(1024, 1024);
    measure(state, "board pixels plain", "", [&] {
        reference::board(board, models::padPointTable(), models::tracePointTable(), models::traceLinkTable());
        benchmark::DoNotOptimize(board.pixels);
    });
    base::releaseImage(board);
}

void BoardPixels(benchmark::State& state)
{
    base::RgbaImage board = base::makeOwnedImage(1024, 1024);
    measure(state, "board pixels", "board pixels plain", [&] {
        textures::paintBoardImage(board, models::padPointTable(), models::tracePointTable(), models::traceLinkTable());
        benchmark::DoNotOptimize(board.pixels);
    });
    base::releaseImage(board);
}

// The plain mipmapped upload: the settings of filter mode 2, then
// gluBuild2DMipmaps shrinking every level.
void plainMipmappedUpload(textures::Texture& texture, const base::RgbaImage& image)
{
    // The settings and the image below apply to the bound texture, so the bind has to come first.
    glBindTexture(GL_TEXTURE_2D, texture.name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // Builds the whole chain on each call, from 1024 down to 1 for the board, which is eleven
    // levels. The mipmapped minifying filter needs the chain complete.
    gluBuild2DMipmaps(GL_TEXTURE_2D, 4, image.columns, image.rows, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels);
}

// The board texture's whole making: scratch image, painting, mipmapped
// upload, release (BoardModel::generateBoardTexture's steps).
template <typename Paint, typename Upload>
void makeBoardTexture(textures::Texture& texture, const Paint& paint, const Upload& upload)
{
    // Allocation and release sit inside the timed body here, unlike in the pixel benchmarks. The
    // upload must have finished reading the pixels when it returns, because the image is released
    // before glFinish.
    base::RgbaImage board = base::makeOwnedImage(1024, 1024);
    paint(board);
    upload(texture, board);
    base::releaseImage(board);
    glFinish();
}

void BoardWithUploadPlain(benchmark::State& state)
{
    if (context() == nullptr) {
        state.SkipWithError("no GL context");
        return;
    }
    // One texture serves all iterations, so each one uploads again into the same object.
    textures::Texture texture;
    measure(state, "board upload plain", "", [&] {
        makeBoardTexture(
            texture, [](base::RgbaImage& board) { reference::board(board, models::padPointTable(), models::tracePointTable(), models::traceLinkTable()); },
            plainMipmappedUpload);
    });
}

void BoardWithUpload(benchmark::State& state)
{
    if (context() == nullptr) {
        state.SkipWithError("no GL context");
        return;
    }
    textures::Texture texture;
    measure(state, "board upload", "board upload plain", [&] {
        makeBoardTexture(
            texture, [](base::RgbaImage& board) { textures::paintBoardImage(board, models::padPointTable(), models::tracePointTable(), models::traceLinkTable()); },
            [](textures::Texture& t, const base::RgbaImage& board) { t.upload(board, 2); });
    });
}

// The mipmapped upload of the 1024 x 1024 board on its own.
template <typename Upload>
void boardUploadOnly(benchmark::State& state, const std::string& name, const std::string& plainName, const Upload& upload)
{
    if (context() == nullptr) {
        state.SkipWithError("no GL context");
        return;
    }
    textures::Texture texture;
    base::RgbaImage board = base::makeOwnedImage(1024, 1024);
    // Painted once before timing starts; every iteration then uploads the same pixels, which
    // leaves only the upload and the wait for GL in the figure.
    textures::paintBoardImage(board, models::padPointTable(), models::tracePointTable(), models::traceLinkTable());
    measure(state, name, plainName, [&] {
        upload(texture, board);
        glFinish();
    });
    base::releaseImage(board);
}

void BoardUploadOnlyPlain(benchmark::State& state)
{
    boardUploadOnly(state, "board upload only plain", "", plainMipmappedUpload);
}

void BoardUploadOnly(benchmark::State& state)
{
    boardUploadOnly(state, "board upload only", "board upload only plain",
                    [](textures::Texture& t, const base::RgbaImage& board) { t.upload(board, 2); });
}

}  // namespace

// Benchmarks run in the order they are registered unless told otherwise, so each plain one must
// stay ahead of its fast twin or vs_plain goes missing. Real time matches the steady clock used in
// measure and includes time spent waiting for GL, which CPU time could miss.
BENCHMARK(SkyPixelsPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SkyPixels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SkyWithUploadPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SkyWithUpload)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BoardPixelsPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BoardPixels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BoardWithUploadPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BoardWithUpload)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BoardUploadOnlyPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BoardUploadOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
