// How far the heard-position clock is from the sound, on the two outputs
// whose play-out can be watched: SDL's disk driver (its file grows as the
// device takes sound; run with the unbuffered writer preloaded so that the
// file shows every frame at once) and a PulseAudio null sink on a server the
// benchmark starts itself (the server says how much of our sound it holds).
// Counters in milliseconds; positive errors run ahead of the sound.

#include <benchmark/benchmark.h>

#include <SDL.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_engine.h"
#include "tests/support/pulse_server.h"
#include "tests/support/sound_files.h"

#ifndef INVITE_UNBUFFERED_STDIO
#define INVITE_UNBUFFERED_STDIO "libinvite_unbuffered_stdio.so"
#endif

namespace {

constexpr uint32_t rate = 44100;

class Env {
public:
    Env(const char* name, const std::string& value) : name_(name)
    {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value.empty()) unsetenv(name);
        else setenv(name, value.c_str(), 1);
    }
    ~Env()
    {
        if (old_) setenv(name_.c_str(), old_->c_str(), 1);
        else unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

// A looping tone in a private folder, gone with the folder.
struct Workspace {
    std::string dir;
    std::string tone;
    Workspace()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "invite_clock_bench_XXXXXX").string();
        if (!mkdtemp(tmpl.data())) return;
        dir = tmpl;
        tone = dir + "/tone.wav";
        soundfiles::writeTone(tone, {});
    }
    ~Workspace()
    {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
};

double fileFrames(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return 0.0;
    return static_cast<double>(st.st_size / static_cast<off_t>(audio::bytesPerFrame));
}

void report(benchmark::State& state, std::vector<double> errorsMs)
{
    if (errorsMs.empty()) return;
    double sum = 0.0;
    for (double e : errorsMs) sum += e;
    std::vector<double> a(errorsMs.size());
    std::transform(errorsMs.begin(), errorsMs.end(), a.begin(), [](double v) { return std::abs(v); });
    std::sort(a.begin(), a.end());
    state.counters["mean_ms"] = sum / static_cast<double>(errorsMs.size());
    state.counters["p95_ms"] = a[a.size() * 95 / 100];
    state.counters["worst_ms"] = a.back();
    state.counters["samples"] = static_cast<double>(errorsMs.size());
}

// The disk driver writes a block as soon as it has taken it, then waits the
// block's length; the block is taken to sound evenly until the next write.
// Writes are seen as the file grows; the clock is read between two looks at
// the file, and compared afterwards with the sound at that moment.
void heardClockDisk(benchmark::State& state)
{
    if (!dlsym(RTLD_DEFAULT, "invite_unbuffered_stdio")) {
        state.SkipWithError("needs the unbuffered writer: LD_PRELOAD=" INVITE_UNBUFFERED_STDIO);
        return;
    }
    const uint32_t block = static_cast<uint32_t>(state.range(0));
    Workspace ws;
    const std::string out = ws.dir + "/out.raw";
    Env driver("SDL_AUDIODRIVER", "disk");
    Env file("SDL_DISKAUDIOFILE", out);
    struct Sample {
        double at, heard;
    };
    struct Write {
        double at, frames;
    };
    std::vector<Sample> samples;
    std::vector<Write> writes;
    for (auto _ : state) {
        audio::AudioEngine engine;
        if (!engine.init(audio::Output::device, rate, block)) {
            state.SkipWithError("no disk device");
            return;
        }
        engine.play(engine.openFileStream(ws.tone.c_str(), audio::flag::loop), false);
        double seen = fileFrames(out), seenAt = engine.deviceTiming().nowSeconds;
        const double end = seenAt + 3.0;
        for (;;) {
            const audio::DeviceTiming t = engine.deviceTiming();
            const double frames = fileFrames(out);
            const double at = engine.deviceTiming().nowSeconds;
            if (frames != seen) writes.push_back({(seenAt + at) / 2, frames});
            seen = frames;
            seenAt = at;
            samples.push_back({t.nowSeconds, t.heardFrames});
            if (at > end) break;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        engine.shutdown();
        std::filesystem::remove(out);
    }
    std::vector<double> errorsMs;
    size_t k = 0;
    for (const Sample& s : samples) {
        while (k + 1 < writes.size() && writes[k + 1].at <= s.at) ++k;
        // Leave out the first writes, while the device settles into its pace.
        if (k < 4 || k + 1 >= writes.size() || writes[k].at > s.at) continue;
        const Write& w = writes[k];
        const double span = writes[k + 1].at - w.at;
        const double played = w.frames - block + std::min(1.0, (s.at - w.at) / span) * block;
        errorsMs.push_back((s.heard - played) * 1000.0 / rate);
    }
    report(state, errorsMs);
    state.counters["block_ms"] = block * 1000.0 / rate;
}
BENCHMARK(heardClockDisk)->Arg(512)->Arg(1024)->Arg(2048)->Iterations(1)->Unit(benchmark::kMillisecond);

// On a null sink of a server of our own, through SDL's Pulse driver and
// through its ALSA driver on the server's ALSA plugin: the clock against what
// the server says is heard, and beside it (fixed_*) a clock that assumes the
// queue depth the engine used to take for the driver.
void heardClockPulse(benchmark::State& state)
{
    const uint32_t block = static_cast<uint32_t>(state.range(0));
    pulsetest::Server server;
    const std::string why = server.start();
    if (!why.empty()) {
        state.SkipWithError(("no PulseAudio server: " + why).c_str());
        return;
    }
    // SDL's Pulse driver, or its ALSA driver on the server's ALSA plugin.
    const bool alsa = state.range(1) != 0;
    Env driver("SDL_AUDIODRIVER", alsa ? "alsa" : "pulseaudio");
    Env device("AUDIODEV", alsa ? "pulse" : "");
    Workspace ws;
    std::vector<pulsetest::Look> looks;
    for (auto _ : state) {
        audio::AudioEngine engine;
        if (!engine.init(audio::Output::device, rate, block)) {
            state.SkipWithError("no PulseAudio device");
            return;
        }
        engine.play(engine.openFileStream(ws.tone.c_str(), audio::flag::loop), false);
        pulsetest::Connection connection;
        const uint32_t stream = connection.ownStream();
        if (stream == PA_INVALID_INDEX || !pulsetest::waitForSteadyLatency(connection, stream, 8.0)) {
            state.SkipWithError("the engine's stream did not settle on the server");
            return;
        }
        SDL_Delay(1000);
        for (int i = 0; looks.size() < 1000 && i < 10000; ++i) {
            if (const std::optional<pulsetest::Look> l = pulsetest::look(engine, connection, stream, rate))
                looks.push_back(*l);
            SDL_Delay(static_cast<Uint32>(1 + i % 7));
        }
        engine.shutdown();
    }
    const pulsetest::Errors e = pulsetest::errors(looks, rate);
    state.counters["mean_ms"] = e.mean;
    state.counters["p95_ms"] = e.p95;
    state.counters["worst_ms"] = e.worst;
    state.counters["fixed_mean_ms"] = e.fixedMean;
    state.counters["fixed_worst_ms"] = e.fixedWorst;
    state.counters["server_spread_ms"] = e.serverSpread;
    state.counters["sound_jumps"] = e.jumps;
    state.counters["samples"] = static_cast<double>(looks.size());
    state.counters["block_ms"] = block * 1000.0 / rate;
}
BENCHMARK(heardClockPulse)
    ->ArgNames({"block", "alsa"})
    ->ArgsProduct({{512, 1024, 2048}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
