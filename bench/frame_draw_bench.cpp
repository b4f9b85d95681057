// Whole frames of the heaviest scenes at the default 512 x 256 window, against
// their bare work: the same frame's GL calls recorded once into a display list
// and replayed, with no program work around them (no timeline, no letter
// list, no matrix queries, no immediate-mode calls one vertex at a time). The
// two are measured interleaved in one run, so that their ratio holds whatever
// else the machine is doing.
//
// Each is measured twice: with the screen copies filtered as the program
// filters them (nearest, sampled at texel centres) and with the copies
// switched to the linear filter, the same pixels at a higher price.
//
// The time per iteration is the whole frame as the program draws it. Counters: scene_fps and bare_fps (nearest), scene_over_bare; the same with
// a _linear suffix; replay_bytes_differing, the bytes in which the replayed
// frame differs from the drawn one, and linear_bytes_differing, the same for
// the frame drawn with linear copies (both 0 when all is well).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/gl.h"
#include "base/gl_defaults.h"
#include "platform/linux/offscreen_gl.h"
#include "scene/demo_scene.h"
#include "shell/frame_clock.h"
#include "textures/post_effects.h"

namespace {

constexpr int W = 512;
constexpr int H = 256;

class SceneBench {
public:
    SceneBench()
    {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // The scene reads data/ from the build folder.
        if (chdir(INVITE_BINARY_DIR) != 0 || !gl_.open(W, H)) {
            std::fprintf(stderr, "no GL context: %s\n", gl_.error());
            return;
        }
        base::applyGlDefaults();
        base::setViewport(0, 0, W, H);
        scene_ = std::make_unique<scene::DemoScene>();
        scene_->music.channel = 0;   // the benchmark sets the demo time itself
    }
    ~SceneBench()
    {
        if (list_ != 0) glDeleteLists(list_, 1);
        scene_.reset();
        gl_.close();
    }

    scene::DemoScene* scene() { return scene_.get(); }

    // One frame as the frame loop makes it.
    void frame(int32_t timeMs)
    {
        frameCalls(timeMs);
        glFinish();
    }

    // Draws the frame at timeMs and keeps its GL calls in a display list.
    void record(int32_t timeMs)
    {
        if (list_ == 0) list_ = glGenLists(1);
        glNewList(list_, GL_COMPILE_AND_EXECUTE);
        frameCalls(timeMs);
        glEndList();
        glFinish();
    }

    // The recorded frame's GL work alone.
    void replay()
    {
        glCallList(list_);
        glFinish();
    }

    // Both filters of every screen copy.
    void filterCopies(GLint filter)
    {
        for (textures::Texture& copy : scene_->screenCopies) {
            if (copy.width == 0) continue;
            glBindTexture(GL_TEXTURE_2D, copy.name);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    static std::vector<unsigned char> screen()
    {
        std::vector<unsigned char> pixels(static_cast<size_t>(W) * H * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

private:
    void frameCalls(int32_t timeMs) { scene::drawLoopFrame(*scene_, W, H, timeMs); }

    platform::OffscreenGl gl_;
    std::unique_ptr<scene::DemoScene> scene_;
    GLuint list_ = 0;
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
        state.SkipWithError("no scene (no GL context, or no data/ in the build folder)");
        return;
    }
    auto timeMs = static_cast<int32_t>(state.range(0));
    b.frame(timeMs);   // the first effect frame makes the copies' storage
    b.filterCopies(GL_NEAREST);
    b.frame(timeMs);
    const auto drawn = SceneBench::screen();
    // Recording draws the frame as well, but the picture to compare with is
    // the replay's.
    b.record(timeMs);
    b.replay();
    const auto replayed = SceneBench::screen();
    b.filterCopies(GL_LINEAR);
    b.frame(timeMs);
    const auto linear = SceneBench::screen();
    auto bytesDiffering = [&](const std::vector<unsigned char>& p) {
        size_t n = 0;
        for (size_t i = 0; i < p.size(); ++i) n += p[i] != drawn[i];
        return static_cast<double>(n);
    };
    state.counters["replay_bytes_differing"] = bytesDiffering(replayed);
    state.counters["linear_bytes_differing"] = bytesDiffering(linear);

    double scene[2] = {0, 0}, bare[2] = {0, 0};
    const GLint filters[2] = {GL_NEAREST, GL_LINEAR};
    for (auto _ : state) {
        double frameSeconds = 0;
        for (int f = 0; f < 2; ++f) {
            b.filterCopies(filters[f]);
            const double s = secondsOf([&] { b.frame(timeMs); });
            if (f == 0) frameSeconds = s;
            scene[f] += s;
            bare[f] += secondsOf([&] { b.replay(); });
        }
        state.SetIterationTime(frameSeconds);
    }
    b.filterCopies(GL_NEAREST);
    double n = static_cast<double>(state.iterations());
    state.counters["scene_fps"] = n / scene[0];
    state.counters["bare_fps"] = n / bare[0];
    state.counters["scene_over_bare"] = scene[0] / bare[0];
    state.counters["scene_fps_linear"] = n / scene[1];
    state.counters["bare_fps_linear"] = n / bare[1];
    state.counters["scene_over_bare_linear"] = scene[1] / bare[1];
}

// 19.8 s: the board with both passes, sparks and the depth of field.
// 45 s and 62 s: the letters in place, the sparks and the closing blur.
BENCHMARK(BM_HeaviestScene)->Arg(19800)->Arg(45000)->Arg(62000)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
