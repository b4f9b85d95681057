// Capture speed, piece by piece, at the default 512 x 256: one frame of the
// scene drawn as the capture draws it and read back (glReadPixels waits for
// the frame), its PNG written at the tool's level, and the 2x upscale. The
// tool prints the figure for a whole run at its end ("frames/s").
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "capture/frame_pixels.h"
#include "capture/frame_timing.h"
#include "capture/png_file.h"
#include "capture/scene_recorder.h"
#include "capture/soundtrack_capture.h"
#include "platform/offscreen_gl.h"

namespace {

constexpr int W = 512;
constexpr int H = 256;

// One context and one scene for the whole run, built as the tool builds them
// (the scene reads data/ from the build folder).
class CaptureBench {
public:
    CaptureBench()
    {
        if (chdir(INVITE_BINARY_DIR) != 0 || !gl_.open(W, H)) {
            std::fprintf(stderr, "no GL context: %s\n", gl_.error());
            return;
        }
        ready_ = recorder_.build(W, H, 0);
        std::string error;
        ready_ = ready_ && sound_.open(*recorder_.scene(), error);
        if (ready_) recorder_.drawFirst();
    }
    ~CaptureBench()
    {
        recorder_.destroy();
        gl_.close();
    }
    bool ready() const { return ready_; }

    // The next frame at 60 frames per second, its sound pulled first.
    void frame(Picture& picture)
    {
        const int32_t t = frameTimeMs(next_++, 60, 0);
        sound_.pullTo(samplesThrough(t, sound_.sampleRate()), samples_, error_);
        samples_.clear();
        recorder_.drawFrame(t);
        recorder_.readFrame(picture);
    }

private:
    OffscreenGl gl_;
    SceneRecorder recorder_;
    SoundtrackCapture sound_;
    std::vector<int16_t> samples_;
    std::string error_;
    int64_t next_ = 0;
    bool ready_ = false;
};

CaptureBench& bench()
{
    static CaptureBench b;
    return b;
}

void BM_CaptureDrawAndRead(benchmark::State& state)
{
    if (!bench().ready()) {
        state.SkipWithError("no scene");
        return;
    }
    Picture frame;
    for (auto _ : state) {
        bench().frame(frame);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CaptureDrawAndRead)->Unit(benchmark::kMillisecond);

void BM_CapturePngWrite(benchmark::State& state)
{
    if (!bench().ready()) {
        state.SkipWithError("no scene");
        return;
    }
    Picture frame;
    bench().frame(frame);
    const Picture rgb = dropAlpha(frame);
    const std::string path = "/tmp/invite_capture_bench.png";
    std::string error;
    for (auto _ : state) {
        if (!writePng(path.c_str(), rgb, static_cast<int>(state.range(0)), error)) state.SkipWithError(error.c_str());
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CapturePngWrite)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond);

void BM_CaptureUpscale2x(benchmark::State& state)
{
    Picture frame;
    frame.width = W;
    frame.height = H;
    frame.pixels.assign(W * H * 4, 128);
    for (auto _ : state) {
        Picture big = upscaleNearest(frame, 2 * W, 2 * H);
        benchmark::DoNotOptimize(big.pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CaptureUpscale2x)->Unit(benchmark::kMillisecond);

}  // namespace
