// Capture speed, piece by piece, at the default 512 x 256: one frame of the
// scene drawn as the capture draws it and read back (glReadPixels waits for
// the frame) in each part of the demo, its PNG written at zlib levels 1, 3
// (the tool's) and 6, and the 2x upscale. Wall-clock times: the GL work runs
// on the driver's threads. The tool prints the figure for a whole run at its
// end ("frames/s"); BM_WholeDemoCapture runs the tool itself over the whole
// demo.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "capture/frame_pixels.h"
#include "capture/frame_timing.h"
#include "capture/scene_recorder.h"
#include "capture/soundtrack_capture.h"
#include "platform/linux/offscreen_gl.h"
#include "png/png_file.h"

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
        ready_ = ready_ && sound_.pullTo(capture::samplesThrough(startMs, capture::SoundtrackCapture::rate), samples_, error);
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
    void frame(png::Picture& picture)
    {
        const int32_t t = capture::frameTimeMs(next_++, 60, startMs_);
        sound_.pullTo(capture::samplesThrough(t, capture::SoundtrackCapture::rate), samples_, error_);
        samples_.clear();
        recorder_.drawFrame(t);
        recorder_.readFrame(picture);
    }

private:
    platform::OffscreenGl gl_;
    capture::SoundtrackCapture sound_;   // outlives the scene, whose end fades the soundtrack out
    capture::SceneRecorder recorder_;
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
    png::Picture frame;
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
    png::Picture frame;
    bench.frame(frame);
    const png::Picture rgb = capture::dropAlpha(frame);
    const std::string path = "/tmp/invite_capture_bench.png";
    std::string error;
    for (auto _ : state) {
        if (!png::writePng(path.c_str(), rgb, static_cast<int>(state.range(0)), error)) state.SkipWithError(error.c_str());
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CapturePngWrite)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CaptureUpscale2x(benchmark::State& state)
{
    png::Picture frame;
    frame.width = W;
    frame.height = H;
    frame.pixels.assign(W * H * 4, 128);
    for (auto _ : state) {
        png::Picture big = capture::upscaleNearest(frame, 2 * W, 2 * H);
        benchmark::DoNotOptimize(big.pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CaptureUpscale2x)->Unit(benchmark::kMillisecond);

// The whole demo at 512 x 256 and 60 fps, captured by invite-capture as a
// user runs it: the first argument is --jobs (0: the tool's default for the
// cores this may run on), the second the output (0: PNG frames and a WAV,
// 1: an MP4). Counters: frames per second of wall time, and the demo's
// seconds captured per second (x real time). Run it under taskset with
// LP_NUM_THREADS to see it on fewer cores; the workers inherit both.
void BM_WholeDemoCapture(benchmark::State& state)
{
    const int64_t jobs = state.range(0);
    const bool video = state.range(1) == 1;
    char folder[] = "/tmp/invite_capture_bench_XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string output = std::string(folder) + (video ? "/demo.mp4" : "/frames");
    std::string command = std::string("cd '") + INVITE_BINARY_DIR + "' && ./invite-capture --quiet --size 512x256 --fps 60";
    if (jobs > 0) command += " --jobs " + std::to_string(jobs);
    // Each iteration writes over the one before.
    command += (video ? " --output '" : " --png --overwrite --output '") + output + "' 2>&1";
    long long frames = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::FILE* run = popen(command.c_str(), "r");
        if (run == nullptr) {
            state.SkipWithError("cannot run invite-capture");
            break;
        }
        char line[512];
        std::string log;
        while (std::fgets(line, sizeof line, run) != nullptr) {
            log += line;
            // "invite-capture: 5886 frames of 512x256 at 60 fps ..."
            long long n = 0;
            char of[4] = {};
            if (std::sscanf(line, "invite-capture: %lld frames %2s", &n, of) == 2 && std::string(of) == "of") frames = n;
        }
        const int status = pclose(run);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        if (status != 0 || frames == 0) {
            state.SkipWithError(("invite-capture failed: " + log).c_str());
            break;
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    if (frames > 0 && seconds > 0) {
        state.counters["frames/s"] = static_cast<double>(frames) / seconds;
        state.counters["x_real_time"] = static_cast<double>(frames) / 60.0 / seconds;
        state.counters["frames"] = static_cast<double>(frames);
    }
}
BENCHMARK(BM_WholeDemoCapture)
    ->ArgNames({"jobs", "mp4"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
