// Capture speed, piece by piece, at the default 512 x 256: one frame of the
// scene drawn as the capture draws it and read back (glReadPixels waits for
// the frame) in each part of the demo, its PNG written at zlib levels 1, 3
// (the tool's) and 6, and the 2x upscale. Wall-clock times: the GL work runs
// on the driver's threads. The tool prints the figure for a whole run at its
// end ("frames/s").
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

// A context and a scene, built as the tool builds them (the scene reads
// data/ from the build folder), with the sound pulled up to the first
// frame's time.
class CaptureBench {
public:
    explicit CaptureBench(int32_t startMs) : startMs_(startMs)
    {
        std::string error;
        if (chdir(INVITE_BINARY_DIR) != 0 || !gl_.open(W, H) || !sound_.open(error)) {
            std::fprintf(stderr, "no capture: %s %s\n", gl_.error(), error.c_str());
            return;
        }
        ready_ = recorder_.build(W, H, 0);
        sound_.follow(recorder_.music());
        ready_ = ready_ && sound_.pullTo(samplesThrough(startMs, SoundtrackCapture::rate), samples_, error);
        samples_.clear();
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
        const int32_t t = frameTimeMs(next_++, 60, startMs_);
        sound_.pullTo(samplesThrough(t, SoundtrackCapture::rate), samples_, error_);
        samples_.clear();
        recorder_.drawFrame(t);
        recorder_.readFrame(picture);
    }

private:
    OffscreenGl gl_;
    SoundtrackCapture sound_;   // outlives the scene, whose end fades the soundtrack out
    SceneRecorder recorder_;
    std::vector<int16_t> samples_;
    std::string error_;
    int32_t startMs_;
    int64_t next_ = 0;
    bool ready_ = false;
};

// The argument is the demo time in ms of the first frame: the models under
// the sky, the board fly-over with its blur, the first text, the second.
void BM_CaptureDrawAndRead(benchmark::State& state)
{
    CaptureBench bench(static_cast<int32_t>(state.range(0)));
    if (!bench.ready()) {
        state.SkipWithError("no scene");
        return;
    }
    Picture frame;
    for (auto _ : state) {
        bench.frame(frame);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CaptureDrawAndRead)->Arg(8000)->Arg(20000)->Arg(40000)->Arg(62000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A frame of the first text over the board.
void BM_CapturePngWrite(benchmark::State& state)
{
    CaptureBench bench(40000);
    if (!bench.ready()) {
        state.SkipWithError("no scene");
        return;
    }
    Picture frame;
    bench.frame(frame);
    const Picture rgb = dropAlpha(frame);
    const std::string path = "/tmp/invite_capture_bench.png";
    std::string error;
    for (auto _ : state) {
        if (!writePng(path.c_str(), rgb, static_cast<int>(state.range(0)), error)) state.SkipWithError(error.c_str());
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CapturePngWrite)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();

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
