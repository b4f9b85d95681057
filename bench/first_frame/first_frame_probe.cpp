// Start to first frame: the wall time from starting a program (just before
// fork and exec) to the end of its first buffer swap, for the demo and for
// an empty window opened the same way (invite_empty_window), measured by the
// same probe: a small library loaded into the program that reports the end
// of its first swap on a pipe and ends it there (swap_probe.c).
//
//   invite_first_frame [--runs=N] [benchmark flags] [-- PROGRAM...]
//
// runs in a display (xvfb-run -a ...). Without programs it takes the empty
// window and the demo of this build. Each program starts in its own folder,
// where the demo finds data/. The programs take turns, one run each per
// iteration, so a machine that gets busier or quieter meanwhile weighs on
// all of them alike. Counters per program: its median, fastest and slowest
// time in ms, and its median over the first program's median.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

std::vector<std::string> programs;
int runs = 15;

double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

// Milliseconds from exec to the end of the first swap; negative when the
// program ends, fails or takes more than timeoutMs without swapping.
double startToFirstSwap(const std::string& program, int timeoutMs = 20000)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    const std::string folder = folderOf(program);
    const std::string preload = std::string("LD_PRELOAD=") + INVITE_SWAP_PROBE;
    const double t0 = monotonicSeconds();
    const pid_t pid = fork();
    if (pid == 0) {
        // The child: the pipe's write end as descriptor 3, silenced output,
        // the probe library preloaded.
        dup2(pipeEnds[1], 3);
        if (pipeEnds[0] != 3) close(pipeEnds[0]);
        if (pipeEnds[1] != 3) close(pipeEnds[1]);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        if (chdir(folder.c_str()) != 0) _exit(127);
        putenv(const_cast<char*>(preload.c_str()));
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    if (pid < 0) {
        close(pipeEnds[0]);
        return -1;
    }
    char line[64] = {};
    size_t got = 0;
    pollfd wait{pipeEnds[0], POLLIN, 0};
    while (got + 1 < sizeof line && poll(&wait, 1, timeoutMs) > 0) {
        const ssize_t n = read(pipeEnds[0], line + got, sizeof line - 1 - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
        if (std::memchr(line, '\n', got) != nullptr) break;
    }
    close(pipeEnds[0]);
    long long seconds = 0;
    long nanoseconds = 0;
    const bool swapped = std::sscanf(line, "%lld %ld", &seconds, &nanoseconds) == 2;
    if (!swapped) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!swapped) return -1;
    return (static_cast<double>(seconds) + static_cast<double>(nanoseconds) * 1e-9 - t0) * 1000.0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

std::string labelOf(size_t i)
{
    std::string name = programs[i];
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    return std::to_string(i) + "_" + name;
}

void BM_StartToFirstFrame(benchmark::State& state)
{
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        state.SkipWithError("no display: run under xvfb-run -a");
        return;
    }
    // One unmeasured round first: the files come into the page cache.
    for (const std::string& program : programs) {
        if (startToFirstSwap(program) < 0) {
            state.SkipWithError(("no first frame from " + program).c_str());
            return;
        }
    }
    std::vector<std::vector<double>> times(programs.size());
    for (auto _ : state) {
        double last = 0;
        for (size_t i = 0; i < programs.size(); ++i) {
            last = startToFirstSwap(programs[i]);
            if (last < 0) {
                state.SkipWithError(("no first frame from " + programs[i]).c_str());
                return;
            }
            times[i].push_back(last);
        }
        state.SetIterationTime(last * 1e-3);   // the last program's
    }
    const double reference = median(times[0]);
    for (size_t i = 0; i < programs.size(); ++i) {
        const std::string label = labelOf(i);
        state.counters[label + "_median_ms"] = median(times[i]);
        state.counters[label + "_min_ms"] = *std::min_element(times[i].begin(), times[i].end());
        state.counters[label + "_max_ms"] = *std::max_element(times[i].begin(), times[i].end());
        if (i > 0) state.counters[label + "_over_0"] = median(times[i]) / reference;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Programs after "--"; the benchmark library takes the flags before it.
    int flags = argc;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            flags = i;
            for (int j = i + 1; j < argc; ++j) programs.emplace_back(argv[j]);
            break;
        }
    }
    for (int i = 1; i < flags; ++i) {
        if (std::strncmp(argv[i], "--runs=", 7) == 0) {
            runs = std::max(1, std::atoi(argv[i] + 7));
            // Taken here, hidden from the benchmark library.
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --flags;
            --argc;
            --i;
        }
    }
    if (programs.empty()) programs = {INVITE_EMPTY_WINDOW, INVITE_PROGRAM};
    benchmark::RegisterBenchmark("BM_StartToFirstFrame", BM_StartToFirstFrame)
        ->Iterations(runs)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&flags, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
