// Whole frames of the heaviest scenes at the default 512 x 256 window, against
// the bare cost of the screen-space GL work alone (12 screen copies, 48
// shifted quads, 23 bands), measured interleaved in one run so that the ratio
// holds whatever else the machine is doing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "platform/gl.h"
#include "platform/offscreen_gl.h"
#include "resources/demo_scene.h"
#include "resources/post_effects.h"
#include "shell/frame_clock.h"
#include "shell/gl_defaults.h"

namespace {

constexpr int W = 512;
constexpr int H = 256;

class SceneBench {
public:
    SceneBench()
    {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        if (!gl_.open(W, H)) {
            std::fprintf(stderr, "no GL context: %s\n", gl_.error());
            return;
        }
        applyGlDefaults();
        setViewport(0, 0, W, H);
        // Run from the build folder, where data/ is.
        scene_ = std::make_unique<DemoScene>();
        scene_->music.channel = 0;   // the benchmark sets the demo time itself
    }
    ~SceneBench()
    {
        scene_.reset();
        gl_.close();
    }

    DemoScene* scene() { return scene_.get(); }

    // One frame as the frame loop makes it.
    void frame(int32_t timeMs)
    {
        frameClock.timeMs = timeMs;
        glLoadIdentity();
        setViewport(0, 0, W, H);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        scene_->drawFrame();
        glFinish();
    }

    // The depth of field's GL work alone, on whatever the screen holds.
    void bareEffects()
    {
        glLoadIdentity();
        gluLookAt(12, 8, 12, 0, 0, 0, 0, 1, 0);
        buildBlurChain(scene_->screenCopies, 12);
        composeFocusBlur(scene_->screenCopies);
        glFinish();
    }

private:
    OffscreenGl gl_;
    std::unique_ptr<DemoScene> scene_;
};

SceneBench& bench()
{
    static SceneBench instance;
    return instance;
}

double secondsOf(auto&& work)
{
    auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_HeaviestScene(benchmark::State& state)
{
    SceneBench& b = bench();
    if (b.scene() == nullptr) {
        state.SkipWithError("no scene (run from the build folder, with a GL context)");
        return;
    }
    auto timeMs = static_cast<int32_t>(state.range(0));
    b.frame(timeMs);   // the first effect frame makes the copies' storage
    double sceneSeconds = 0, bareSeconds = 0;
    for (auto _ : state) {
        sceneSeconds += secondsOf([&] { b.frame(timeMs); });
        bareSeconds += secondsOf([&] { b.bareEffects(); });
    }
    double n = static_cast<double>(state.iterations());
    state.counters["scene_fps"] = n / sceneSeconds;
    state.counters["bare_effects_fps"] = n / bareSeconds;
    state.counters["scene_over_bare"] = sceneSeconds / bareSeconds;
}

// 19.8 s: the board with both passes, sparks and the depth of field.
// 45 s and 62 s: the letters in place, the sparks and the closing blur.
BENCHMARK(BM_HeaviestScene)->Arg(19800)->Arg(45000)->Arg(62000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
