// The audio engine's two costs that matter to the demo: how far its clock
// is from the sound the device plays, and the CPU time of mixing.

#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/audio_engine.h"
#include "tests/support/sound_files.h"

namespace {

constexpr uint32_t rate = 44100;

// The benchmark's sound files, made on first use and removed at exit.
struct BenchFiles {
    std::string paths[3];
    ~BenchFiles()
    {
        for (const std::string& p : paths)
            if (!p.empty()) std::remove(p.c_str());
    }
};
BenchFiles benchFiles;

const std::string& soundFile(int fileRate)
{
    std::string& p = benchFiles.paths[fileRate == 44100 ? 0 : 1];
    if (p.empty()) {
        p = soundfiles::tempPath("bench_" + std::to_string(fileRate) + ".wav");
        soundfiles::writeTone(p, {fileRate, 2, fileRate * 4, 440.0, 0.5});
    }
    return p;
}

const std::string& moduleFile()
{
    std::string& p = benchFiles.paths[2];
    if (p.empty()) {
        p = soundfiles::tempPath("bench.mod");
        soundfiles::writeSquareModule(p);
    }
    return p;
}

enum class Mix { stream44k, stream48k, module, slidingStream };

// CPU time of mixing one second of output offline, one channel playing
// (the time per iteration is the time per second of sound).
void mixOneSecond(benchmark::State& state, Mix mix)
{
    audio::AudioEngine engine;
    engine.init(audio::Output::offline, rate);
    uint32_t ch = 0;
    switch (mix) {
    case Mix::stream44k: ch = engine.openFileStream(soundFile(44100).c_str(), audio::flag::loop); break;
    case Mix::stream48k: ch = engine.openFileStream(soundFile(48000).c_str(), audio::flag::loop); break;
    case Mix::module:
        ch = engine.loadModule(moduleFile().c_str(), audio::flag::loop | audio::flag::rampVolume | audio::flag::prescan, 0);
        break;
    case Mix::slidingStream:
        ch = engine.openFileStream(soundFile(44100).c_str(), audio::flag::loop);
        // A slide that outlasts the benchmark: every frame steps the rate.
        engine.slideAttribute(ch, audio::Attribute::frequency, 22050.0f, 3600000);
        break;
    }
    if (ch == 0) {
        state.SkipWithError("no channel");
        return;
    }
    engine.play(ch, false);
    std::vector<float> out(rate * 2);
    for (auto _ : state) {
        engine.render(out.data(), rate);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * rate);
    // Seconds of sound mixed per second of CPU: how many times real time.
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(mixOneSecond, stream_44k, Mix::stream44k)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(mixOneSecond, stream_48k_resampled, Mix::stream48k)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(mixOneSecond, module, Mix::module)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(mixOneSecond, stream_rate_sliding, Mix::slidingStream)->Unit(benchmark::kMillisecond);

// The clock's error on the dummy device. The dummy takes a block when it
// calls back and then waits as long as the block lasts before it calls
// again, so the block taken at one call back is played out between that call
// and the next. Knowing every call back afterwards gives the frame being
// played at any moment; the clock, asked in between, only knows the past.
// Reported: the clock's error (heard frames as the engine takes them), and
// for comparison the error of a clock that counts the frames handed over.
void clockError(benchmark::State& state)
{
    if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
    const uint32_t block = static_cast<uint32_t>(state.range(0));
    struct Sample {
        double t, heard;
        uint64_t handed;
    };
    struct Handover {
        double t;
        uint64_t handedBefore, handedAfter;
    };
    std::vector<Sample> samples;
    std::vector<Handover> handovers;
    for (auto _ : state) {
        audio::AudioEngine engine;
        if (!engine.init(audio::Output::device, rate, block)) {
            state.SkipWithError("no dummy device");
            return;
        }
        const uint32_t ch = engine.openFileStream(soundFile(44100).c_str(), audio::flag::loop);
        engine.play(ch, false);
        audio::DeviceTiming last = engine.deviceTiming();
        const double end = last.nowSeconds + 2.0;
        uint64_t handedBefore = last.framesHanded;
        for (;;) {
            const audio::DeviceTiming t = engine.deviceTiming();
            if (t.nowSeconds > end) break;
            if (t.framesHanded != last.framesHanded) {
                handovers.push_back({t.lastHandoverSeconds, handedBefore, t.framesHanded});
                handedBefore = t.framesHanded;
            }
            if (!handovers.empty()) samples.push_back({t.nowSeconds, t.heardFrames, t.framesHanded});
            last = t;
            SDL_Delay(0);
        }
        engine.shutdown();
    }
    // Skip the first handovers: the device settles into its pace.
    std::vector<double> clockMs, handedMs;
    size_t k = 0;
    for (const Sample& s : samples) {
        while (k + 1 < handovers.size() && handovers[k + 1].t <= s.t) ++k;
        if (k < 4 || k + 1 >= handovers.size()) continue;
        const Handover& h = handovers[k];
        const double span = handovers[k + 1].t - h.t;
        const double played = static_cast<double>(h.handedBefore) +
                              std::min(1.0, (s.t - h.t) / span) * static_cast<double>(h.handedAfter - h.handedBefore);
        clockMs.push_back((s.heard - played) * 1000.0 / rate);
        handedMs.push_back((static_cast<double>(s.handed) - played) * 1000.0 / rate);
    }
    auto report = [&](const char* name, std::vector<double>& e) {
        if (e.empty()) return;
        double sum = 0.0, sumAbs = 0.0;
        for (double v : e) {
            sum += v;
            sumAbs += std::abs(v);
        }
        std::vector<double> a(e.size());
        std::transform(e.begin(), e.end(), a.begin(), [](double v) { return std::abs(v); });
        std::sort(a.begin(), a.end());
        state.counters[std::string(name) + "_mean_ms"] = sum / static_cast<double>(e.size());
        state.counters[std::string(name) + "_meanabs_ms"] = sumAbs / static_cast<double>(e.size());
        state.counters[std::string(name) + "_p99_ms"] = a[a.size() * 99 / 100];
        state.counters[std::string(name) + "_max_ms"] = a.back();
    };
    report("clock", clockMs);
    report("handed", handedMs);
    state.counters["samples"] = static_cast<double>(clockMs.size());
    state.counters["block_ms"] = block * 1000.0 / rate;
}
BENCHMARK(clockError)->Arg(256)->Arg(512)->Arg(1024)->Arg(2048)->Arg(4096)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
