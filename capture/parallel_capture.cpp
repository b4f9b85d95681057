#include "capture/parallel_capture.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "audio/music_track.h"
#include "capture/frame_timing.h"
#include "capture/frame_writer.h"
#include "capture/interrupt.h"
#include "capture/progress_bar.h"
#include "capture/soundtrack_capture.h"
#include "capture/video_encoder.h"
#include "capture/wav_writer.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// How often the workers are looked at while they run.
constexpr auto pollInterval = std::chrono::milliseconds(20);

// Segments per worker. The demo's frames differ in cost by ten times (the
// letters at the end against the models at the start), so equal segments,
// one per worker, would leave most workers idle while the last ones draw;
// shorter segments handed out as workers come free share the work out.
constexpr int32_t segmentsPerJob = 4;

int fail(const std::string& message)
{
    std::fprintf(stderr, "invite-capture: %s\n", message.c_str());
    return 1;
}

std::string msText(int32_t ms) { return std::to_string(ms) + "ms"; }

std::string timeText(int32_t ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d.%03d s", ms / 1000, ms % 1000);
    return text;
}

// This program, to start the workers with.
std::string selfPath()
{
    std::error_code ec;
    const fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

// One child process: a worker drawing a segment, or the soundtrack's.
struct Child {
    std::vector<std::string> arguments;
    std::string output;   // the folder or file it writes
    std::string log;      // its standard error
    pid_t pid = -1;
    int status = 0;
    bool running = false;
    bool succeeded() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

bool startChild(Child& child, const std::vector<std::string>& environment, std::string& error)
{
    std::vector<char*> argv;
    for (const std::string& a : child.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, child.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A process group of its own: Ctrl-C reaches the capture, which passes
    // it on to each worker once.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const int result = posix_spawn(&child.pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        error = "cannot start a worker (" + child.arguments[0] + "): " + std::strerror(result);
        child.pid = -1;
        return false;
    }
    child.running = true;
    return true;
}

// The environment of a worker: this one's, with its rasteriser threads and
// the worker mark.
std::vector<std::string> workerEnvironment(int32_t threads)
{
    std::vector<std::string> e;
    for (char** v = environ; *v != nullptr; ++v) {
        const std::string entry = *v;
        if (entry.rfind("LP_NUM_THREADS=", 0) == 0 || entry.rfind(std::string(workerVariable) + "=", 0) == 0) continue;
        e.push_back(entry);
    }
    e.push_back("LP_NUM_THREADS=" + std::to_string(threads));
    e.push_back(std::string(workerVariable) + "=1");
    return e;
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void removeAll(const std::string& path)
{
    std::error_code ec;
    fs::remove_all(path, ec);
}

// The frames frame_000000.png ... of a worker's folder that follow each
// other without a gap.
int64_t framesInARow(const std::string& folder, int64_t most)
{
    int64_t n = 0;
    std::error_code ec;
    while (n < most && fs::is_regular_file(folder + "/" + PngFrameWriter::frameName(n), ec)) ++n;
    return n;
}

// Moves a worker's first count frames into the capture's folder, numbered
// from first on.
bool moveFrames(const std::string& from, const std::string& to, int64_t first, int64_t count, std::string& error)
{
    for (int64_t i = 0; i < count; ++i) {
        const std::string a = from + "/" + PngFrameWriter::frameName(i);
        const std::string b = to + "/" + PngFrameWriter::frameName(first + i);
        if (std::rename(a.c_str(), b.c_str()) != 0) {
            error = "cannot move " + a + " to " + b + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

}  // namespace

int32_t availableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int32_t>(n) : 1;
}

int runParallel(const CapturePlan& firstPlan, const CaptureOptions& options, bool haveFfmpeg, int32_t cores)
{
    std::string error;
    const std::string self = selfPath();
    if (self.empty()) return fail("cannot find this program's own file to start the workers with");

    // The range's end may be the soundtrack's: its length decides the segments.
    CapturePlan plan = firstPlan;
    {
        SoundtrackCapture probe;
        if (!probe.open(error)) return fail(error);
        MusicTrack track;
        track.play(soundtrackFile);
        probe.follow(&track);
        if (!makeCapturePlan(options, haveFfmpeg, probe.lengthMs(), plan, error)) {
            std::fprintf(stderr, "invite-capture: %s\n", error.c_str());
            return 2;
        }
        if (probe.lengthMs() > 0 && plan.endMs > probe.lengthMs())
            std::fprintf(stderr,
                         "invite-capture: the range runs past the soundtrack's end at %s; from there the "
                         "soundtrack starts over and the demo with it\n",
                         timeText(probe.lengthMs()).c_str());
    }
    plan.jobs = firstPlan.jobs;
    const std::vector<Segment> segments = splitRange(plan, plan.jobs * segmentsPerJob);
    const size_t workers = std::min<size_t>(static_cast<size_t>(plan.jobs), segments.size());
    const int32_t threads = rasteriserThreads(cores, static_cast<int32_t>(workers));
    const int64_t totalFrames = segments.back().firstFrame + segments.back().frames;
    const bool video = plan.kind == OutputKind::video;

    // Where the pieces go: beside the video, or hidden in the frames' folder.
    std::string wavPath;
    std::string base;
    if (video) {
        const fs::path parent = fs::path(plan.output).parent_path();
        if (!parent.empty() && !makeFolders(parent.string(), error)) return fail(error);
        base = plan.output;
        if (plan.sound) wavPath = plan.output + ".sound.wav";
    } else {
        if (!prepareFrameFolder(plan.output, error)) return fail(error);
        base = plan.output + "/.segment";
        if (plan.sound) wavPath = plan.output + "/" + soundtrackFileName;
    }

    // The workers' messages are kept apart from the output, whose disk may
    // be the one that filled up.
    const char* tmp = std::getenv("TMPDIR");
    std::string logs = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/invite-capture-XXXXXX";
    if (mkdtemp(logs.data()) == nullptr) return fail("cannot make a folder for the workers' messages in " + logs +
                                                     ": " + std::strerror(errno));
    struct LogFolder {
        std::string path;
        ~LogFolder() { removeAll(path); }
    } logFolder{logs};

    std::vector<Child> children;
    for (size_t k = 0; k < segments.size(); ++k) {
        const Segment& s = segments[k];
        Child c;
        c.output = base + "_" + std::to_string(k) + (video ? ".mp4" : "");
        c.log = logs + "/segment_" + std::to_string(k) + ".log";
        c.arguments = {self, "--quiet", "--jobs", "1", "--no-sound",
                       "--size", std::to_string(plan.width) + "x" + std::to_string(plan.height),
                       "--fps", std::to_string(plan.fps), "--start", msText(s.startMs), "--end", msText(s.endMs),
                       "--filter", plan.filter, "--output", c.output};
        if (!video) c.arguments.push_back("--png");
        if (plan.outputWidth != plan.width || plan.outputHeight != plan.height)
            c.arguments.insert(c.arguments.end(),
                               {"--upscale", std::to_string(plan.outputWidth) + "x" + std::to_string(plan.outputHeight)});
        if (s.withExit) c.arguments.push_back("--with-exit");
        children.push_back(c);
    }
    if (plan.sound) {
        Child c;
        c.output = wavPath;
        c.log = logs + "/sound.log";
        c.arguments = {self, "--quiet", "--sound-only", "--fps", std::to_string(plan.fps), "--start",
                       msText(plan.startMs), "--end", msText(plan.endMs), "--output", wavPath};
        if (plan.withExit) c.arguments.push_back("--with-exit");
        children.push_back(c);
    }
    auto removePieces = [&](bool withSound) {
        for (size_t k = 0; k < children.size(); ++k) {
            const bool isSound = plan.sound && k == children.size() - 1;
            if (!isSound || withSound) removeAll(children[k].output);
        }
        if (video) removeAll(base + ".segments.txt");
    };

    if (!plan.quiet)
        std::fprintf(stderr, "invite-capture: %lld frames in %zu segments, drawn by %zu workers at once "
                             "(LP_NUM_THREADS=%d each)%s\n",
                     static_cast<long long>(totalFrames), segments.size(), workers, threads,
                     plan.sound ? ", the soundtrack by one more" : "");

    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::string> environment = workerEnvironment(threads);
    bool failed = false;
    std::string failure;
    // The soundtrack's worker first (one thread, done long before the
    // frames), then the segments in order as workers come free.
    if (plan.sound && !startChild(children.back(), environment, failure)) failed = true;
    size_t next = 0;
    size_t drawing = 0;
    // Progress by finished segments.
    ProgressBar progress(totalFrames, !plan.quiet);
    int64_t framesDone = 0;

    // Wait for all; pass an interrupt on, and stop the rest when one fails.
    int passedOn = 0;
    while (true) {
        while (!failed && interruptSignal() == 0 && next < segments.size() && drawing < workers) {
            if (!startChild(children[next++], environment, failure)) {
                failed = true;
                break;
            }
            ++drawing;
        }
        size_t running = 0;
        for (size_t k = 0; k < children.size(); ++k) {
            Child& c = children[k];
            if (!c.running) continue;
            const pid_t r = waitpid(c.pid, &c.status, WNOHANG);
            if (r == 0) {
                ++running;
                continue;
            }
            c.running = false;
            const bool isSound = plan.sound && k == children.size() - 1;
            if (!isSound) {
                --drawing;
                if (c.succeeded()) {
                    framesDone += segments[k].frames;
                    progress.update(framesDone, segments[k].endMs);
                }
            }
            if (!c.succeeded() && interruptSignal() == 0 && !failed) {
                failed = true;
                failure = (isSound ? std::string("the soundtrack's worker") : "the worker of segment " +
                           std::to_string(k + 1) + " of " + std::to_string(segments.size())) +
                          (WIFEXITED(c.status) ? " failed" : " was stopped by " + std::string(interruptName(WTERMSIG(c.status))));
                const std::string log = fileText(c.log);
                if (!log.empty()) failure += ":\n" + log.substr(0, log.find_last_not_of('\n') + 1);
                else if (WIFEXITED(c.status))
                    failure += " with status " + std::to_string(WEXITSTATUS(c.status)) + " and no message";
            }
        }
        const int signal = interruptSignal() != 0 ? interruptSignal() : failed ? SIGTERM : 0;
        if (signal != 0 && passedOn == 0) {
            passedOn = signal;
            for (Child& c : children)
                if (c.running) kill(c.pid, signal);
        }
        const bool more = !failed && interruptSignal() == 0 && next < segments.size();
        if (running == 0 && !more) break;
        if (more && drawing < workers) continue;
        struct timespec pause {0, std::chrono::duration_cast<std::chrono::nanoseconds>(pollInterval).count()};
        nanosleep(&pause, nullptr);
    }
    progress.finish();
    if (failed) {
        removePieces(true);
        return fail(failure.empty() ? "a worker failed" : failure);
    }

    // Join what was made: everything, or after an interrupt the segments up
    // to the first one that did not finish, that one's frames included.
    const int signal = interruptSignal();
    size_t joined = 0;
    int64_t framesKept = 0;
    bool partial = false;
    for (size_t k = 0; k < segments.size(); ++k) {
        const Child& c = children[k];
        const bool done = c.pid > 0 && c.succeeded();
        std::error_code ec;
        if (!done && (signal == 0 || c.pid < 0 || !fs::exists(c.output, ec))) break;
        if (!video) {
            const int64_t n = framesInARow(c.output, segments[k].frames);
            if (done && n != segments[k].frames) {
                removePieces(true);
                return fail("segment " + std::to_string(k + 1) + " holds " + std::to_string(n) + " frames, not " +
                            std::to_string(segments[k].frames));
            }
            if (!moveFrames(c.output, plan.output, segments[k].firstFrame, n, error)) {
                removePieces(true);
                return fail(error);
            }
            framesKept += n;
        } else {
            framesKept += done ? segments[k].frames : 0;
        }
        ++joined;
        if (!done) {
            partial = true;
            break;
        }
    }
    partial = partial || joined < segments.size();

    std::string soundNote;
    if (video) {
        if (joined > 0) {
            const std::string list = base + ".segments.txt";
            std::ofstream out(list);
            for (size_t k = 0; k < joined; ++k) out << concatLine(fs::absolute(children[k].output).string());
            out.close();
            const bool soundThere = plan.sound && fs::exists(wavPath);
            const pid_t join =
                out ? startProgram(joinArguments(list, soundThere ? wavPath : "", plan.output, partial), -1, error) : -1;
            if (!out) error = "cannot write " + list;
            if (join < 0 || !waitProgram(join, "ffmpeg (joining the segments)", error)) {
                std::remove(plan.output.c_str());
                removePieces(true);
                return fail(error);
            }
        }
        removePieces(true);
    } else {
        removePieces(false);
        // After an interrupt the sound ends where the frames kept do.
        if (plan.sound && partial && fs::exists(wavPath)) {
            int64_t soundFrames = -1;
            if (framesKept <= framesBefore(plan.startMs, plan.endMs, plan.fps))
                soundFrames = samplesBefore(frameTimeMs(framesKept, plan.fps, plan.startMs), SoundtrackCapture::rate) -
                              samplesBefore(plan.startMs, SoundtrackCapture::rate);
            if (soundFrames >= 0 && !cutWavFile(wavPath, soundFrames, error)) return fail(error);
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    if (signal != 0) {
        if (joined == 0) {
            removePieces(true);
            if (video) std::remove(plan.output.c_str());
            std::fprintf(stderr, "invite-capture: interrupted by %s; the workers are stopped; no segment had begun, "
                                 "so nothing is kept\n", interruptName(signal));
        } else if (video) {
            std::fprintf(stderr, "invite-capture: interrupted by %s; the workers are stopped; %s holds the first %zu "
                                 "of %zu segments, the last of them cut short, with their sound\n",
                         interruptName(signal), plan.output.c_str(), joined, segments.size());
        } else {
            std::fprintf(stderr, "invite-capture: interrupted by %s; the workers are stopped; %s holds frames 0 to "
                                 "%lld of %lld without a gap%s\n",
                         interruptName(signal), plan.output.c_str(), static_cast<long long>(framesKept - 1),
                         static_cast<long long>(totalFrames), plan.sound ? " and the soundtrack to the same time" : "");
        }
        return interruptStatus(signal);
    }
    std::printf("invite-capture: %lld frames of %dx%d at %d fps (%s to %s%s), %s, in %s\n",
                static_cast<long long>(totalFrames), plan.outputWidth, plan.outputHeight, plan.fps,
                timeText(plan.startMs).c_str(), timeText(plan.endMs).c_str(), plan.withExit ? " and the exit" : "",
                plan.sound ? "with the soundtrack" : "no sound", plan.output.c_str());
    std::printf("invite-capture: %zu workers (LP_NUM_THREADS=%d each) drew, read and wrote them in %zu segments "
                "in %.2f s: %.1f frames/s\n",
                workers, threads, segments.size(), seconds, seconds > 0 ? static_cast<double>(totalFrames) / seconds : 0.0);
    return 0;
}
