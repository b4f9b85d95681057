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
#include "capture/capture_messages.h"
#include "capture/frame_timing.h"
#include "capture/frame_writer.h"
#include "capture/interrupt.h"
#include "capture/output_files.h"
#include "capture/progress_bar.h"
#include "capture/soundtrack_capture.h"
#include "capture/video_encoder.h"
#include "capture/wav_writer.h"

extern char** environ;

namespace capture {

namespace fs = std::filesystem;

namespace {

// How often the workers are looked at while they run.
constexpr auto pollInterval = std::chrono::milliseconds(20);

// How long a worker has, once told to stop, to finish the frame in hand and
// close its files; one that has not ended by then (stopped, say, or hung on
// its disk) is killed, so that Ctrl-C ends the capture whatever its workers
// do. A second Ctrl-C kills them at once.
constexpr auto stopGrace = std::chrono::seconds(5);

// Segments per worker. The demo's frames differ in cost by ten times (the
// letters at the end against the models at the start), so equal segments,
// one per worker, would leave most workers idle while the last ones draw;
// shorter segments handed out as workers come free share the work out.
constexpr int32_t segmentsPerJob = 4;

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
    bool killed = false;   // it did not end when told, and was killed: nothing of it is kept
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

// The plan settled with the soundtrack's length, which may be the range's
// end and so decides the segments; the soundtrack looked at as the scene
// would start it, and whether it plays. False with the exit status when the
// plan cannot be done.
bool settlePlan(const CapturePlan& firstPlan, const CaptureOptions& options, bool haveFfmpeg, CapturePlan& plan,
                bool& soundtrackPlays, int& status)
{
    std::string error;
    SoundtrackCapture probe;
    if (!probe.open(error)) {
        status = fail(error);
        return false;
    }
    audio::MusicTrack track;
    track.play(soundtrackFile);
    probe.follow(&track);
    plan = firstPlan;
    soundtrackPlays = probe.channel() != 0;
    if (!makeCapturePlan(options, haveFfmpeg, probe.lengthMs(), plan, error)) {
        warnAboutSoundtrack(soundtrackPlays, firstPlan.sound, -1, 0);
        status = refuse(error, false);
        return false;
    }
    plan.jobs = firstPlan.jobs;
    plan.farewell = firstPlan.farewell;
    warnAboutSoundtrack(soundtrackPlays, plan.sound, probe.lengthMs(), plan.endMs);
    return true;
}

// Where the workers' pieces go until they are joined: a folder of their
// own beside the video, or hidden in the frames' folder, removed with
// whatever is left in it however the capture ends; and the folder of the
// workers' messages, kept apart from the output, whose disk may be the one
// that filled up.
struct Pieces {
    bool video = false;
    PartsFolder parts;
    PartsFolder logs;
    std::string segmentOutput(size_t k) const
    {
        return parts.path() + "/segment_" + std::to_string(k) + (video ? ".mp4" : "");
    }
    // The soundtrack's WAV, until it goes beside the frames.
    std::string wavPath() const { return parts.path() + "/" + soundtrackFileName; }
    std::string listPath() const { return parts.path() + "/segments.txt"; }
};

bool preparePieces(const CapturePlan& plan, Pieces& pieces, std::string& error)
{
    pieces.video = plan.kind == OutputKind::video;
    if (pieces.video) {
        const fs::path parent = fs::path(plan.output).parent_path();
        if (!parent.empty() && !makeFolders(parent.string(), error)) return false;
        if (!pieces.parts.make(plan.output + ".parts-", error)) return false;
    } else {
        if (!prepareFrameFolder(plan.output, error)) return false;
        if (!pieces.parts.make(plan.output + "/.parts-", error)) return false;
    }
    const char* tmp = std::getenv("TMPDIR");
    if (!pieces.logs.make(std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/invite-capture-", error)) {
        error = "cannot make a folder for the workers' messages: " + error;
        return false;
    }
    return true;
}

// The command line of the worker of one segment: a plain run of it over
// the segment, with every other option as the capture was given it.
std::vector<std::string> segmentArguments(const std::string& self, const CaptureOptions& options, const Segment& s,
                                          const std::string& output, bool video)
{
    CaptureOptions worker = options;
    worker.output = output;
    worker.png = !video;
    worker.startMs = s.startMs;
    worker.endMs = s.endMs;
    worker.durationMs = -1;
    worker.withExit = s.withExit;
    worker.jobs = 1;
    worker.noSound = true;
    worker.quiet = true;
    std::vector<std::string> a = captureArguments(worker);
    a.insert(a.begin(), self);
    return a;
}

// The command line of the soundtrack's worker: the whole range's sound.
std::vector<std::string> soundArguments(const std::string& self, const CaptureOptions& options,
                                        const CapturePlan& plan, const std::string& output)
{
    CaptureOptions worker = options;
    worker.output = output;
    worker.soundOnly = true;
    worker.png = false;
    worker.noSound = false;
    worker.startMs = plan.startMs;
    worker.endMs = plan.endMs;
    worker.durationMs = -1;
    worker.withExit = plan.withExit;
    worker.jobs = 1;
    worker.quiet = true;
    std::vector<std::string> a = captureArguments(worker);
    a.insert(a.begin(), self);
    return a;
}

// One child a segment, in order, and the soundtrack's last.
std::vector<Child> makeChildren(const std::string& self, const CapturePlan& plan, const CaptureOptions& options,
                                const std::vector<Segment>& segments, const Pieces& pieces)
{
    std::vector<Child> children;
    for (size_t k = 0; k < segments.size(); ++k) {
        Child c;
        c.output = pieces.segmentOutput(k);
        c.log = pieces.logs.path() + "/segment_" + std::to_string(k) + ".log";
        c.arguments = segmentArguments(self, options, segments[k], c.output, pieces.video);
        children.push_back(c);
    }
    if (plan.sound) {
        Child c;
        c.output = pieces.wavPath();
        c.log = pieces.logs.path() + "/sound.log";
        c.arguments = soundArguments(self, options, plan, c.output);
        children.push_back(c);
    }
    return children;
}

// Which child it is, in a message.
std::string childName(bool isSound, size_t k, size_t segments)
{
    return isSound ? std::string("the soundtrack's worker")
                   : "the worker of segment " + std::to_string(k + 1) + " of " + std::to_string(segments);
}

// What a failed child says: which it was, how it ended, its messages.
std::string childFailure(const Child& c, bool isSound, size_t k, size_t segments)
{
    std::string failure = childName(isSound, k, segments) +
                          (WIFEXITED(c.status) ? " failed" : " was stopped by " + std::string(interruptName(WTERMSIG(c.status))));
    const std::string log = fileText(c.log);
    if (!log.empty()) failure += ":\n" + log.substr(0, log.find_last_not_of('\n') + 1);
    else if (WIFEXITED(c.status))
        failure += " with status " + std::to_string(WEXITSTATUS(c.status)) + " and no message";
    return failure;
}

// The workers at work: the soundtrack's first (one thread, done long before
// the frames), then the segments in order as workers come free. An
// interrupt is passed on to every worker once; when one fails the rest are
// stopped; one that does not end within stopGrace of that is killed.
// Returns once every child has ended; false when one failed (or could not
// start), with the reason in failure.
class WorkerPool {
public:
    WorkerPool(std::vector<Child>& children, const std::vector<Segment>& segments, int32_t startMs, bool sound,
               size_t workers, std::vector<std::string> environment, ProgressBar& progress)
        : children_(children), segments_(segments), sound_(sound), workers_(workers),
          environment_(std::move(environment)), progress_(progress), done_(segments, startMs)
    {
    }

    bool run(std::string& failure)
    {
        if (sound_ && !startChild(children_.back(), environment_, failure_)) failed_ = true;
        while (true) {
            startMore();
            const size_t running = lookAtChildren();
            passOnStop();
            killLate();
            const bool more = !failed_ && interruptSignal() == 0 && next_ < segments_.size();
            if (running == 0 && !more) break;
            if (more && drawing_ < workers_) continue;
            struct timespec pause {0, std::chrono::duration_cast<std::chrono::nanoseconds>(pollInterval).count()};
            nanosleep(&pause, nullptr);
        }
        failure = failure_;
        return !failed_;
    }

    // What was said of the workers that were killed, one line each.
    const std::vector<std::string>& killedNotes() const { return killedNotes_; }

private:
    bool isSound(size_t k) const { return sound_ && k == children_.size() - 1; }

    // Segments started while workers are free.
    void startMore()
    {
        while (!failed_ && interruptSignal() == 0 && next_ < segments_.size() && drawing_ < workers_) {
            if (!startChild(children_[next_++], environment_, failure_)) {
                failed_ = true;
                return;
            }
            ++drawing_;
        }
    }

    // Notes the children that ended; returns how many still run.
    size_t lookAtChildren()
    {
        size_t running = 0;
        for (size_t k = 0; k < children_.size(); ++k) {
            Child& c = children_[k];
            if (!c.running) continue;
            if (waitpid(c.pid, &c.status, WNOHANG) == 0) {
                ++running;
                continue;
            }
            c.running = false;
            if (!isSound(k)) {
                --drawing_;
                if (c.succeeded()) {
                    done_.finished(k);
                    progress_.update(done_.framesDone(), done_.doneThroughMs());
                }
            }
            if (!c.succeeded() && interruptSignal() == 0 && !failed_) {
                failed_ = true;
                failure_ = childFailure(c, isSound(k), k, segments_.size());
            }
        }
        return running;
    }

    // An interrupt, or a failure, stops every running child.
    void passOnStop()
    {
        const int signal = interruptSignal() != 0 ? interruptSignal() : failed_ ? SIGTERM : 0;
        if (signal == 0 || passedOn_) return;
        passedOn_ = true;
        passedSignal_ = signal;
        toldAt_ = std::chrono::steady_clock::now();
        for (Child& c : children_)
            if (c.running) kill(c.pid, signal);
    }

    // The children that were told to stop and have not ended in time, or at
    // a second interrupt, are killed; SIGKILL ends a stopped process too.
    void killLate()
    {
        if (!passedOn_) return;
        const bool late = std::chrono::steady_clock::now() - toldAt_ >= stopGrace;
        const bool again = interruptCount() > 1;
        if (!late && !again) return;
        for (size_t k = 0; k < children_.size(); ++k) {
            Child& c = children_[k];
            if (!c.running || c.killed) continue;
            kill(c.pid, SIGKILL);
            c.killed = true;
            killedNotes_.push_back(childName(isSound(k), k, segments_.size()) +
                                   (late ? " did not end within " + std::to_string(stopGrace.count()) + " s of "
                                         : " had not ended at a second ") +
                                   interruptName(again ? interruptSignal() : passedSignal_) + " and was killed");
        }
    }

    std::vector<Child>& children_;
    const std::vector<Segment>& segments_;
    bool sound_;
    size_t workers_;
    std::vector<std::string> environment_;
    ProgressBar& progress_;
    SegmentProgress done_;
    size_t next_ = 0;
    size_t drawing_ = 0;
    bool failed_ = false;
    bool passedOn_ = false;
    int passedSignal_ = 0;
    std::chrono::steady_clock::time_point toldAt_;
    std::vector<std::string> killedNotes_;
    std::string failure_;
};

// What the join kept: the first segments, and their frames.
struct Joined {
    size_t segments = 0;
    int64_t frames = 0;   // of a video, those of the segments that finished
    bool partial = false;
};

// After an interrupt: no frame to keep. A video's segment cut short before
// its first frame makes no file, and so is not joined.
bool nothingKept(const CapturePlan& plan, const Joined& joined)
{
    return plan.kind == OutputKind::video ? joined.segments == 0 : joined.frames == 0;
}

// The segments to keep: everything, or after an interrupt the segments up
// to the first one that did not finish, that one's frames included. PNG
// frames are moved into the output folder as they are counted.
bool keepSegments(const CapturePlan& plan, const std::vector<Segment>& segments, const std::vector<Child>& children,
                  Joined& joined, std::string& error)
{
    const bool video = plan.kind == OutputKind::video;
    const int signal = interruptSignal();
    for (size_t k = 0; k < segments.size(); ++k) {
        const Child& c = children[k];
        const bool done = c.pid > 0 && c.succeeded();
        std::error_code ec;
        // A killed worker may have left a frame or its video half-written.
        if (!done && (signal == 0 || c.pid < 0 || c.killed || !fs::exists(c.output, ec))) break;
        if (!video) {
            const int64_t n = framesInARow(c.output, segments[k].frames);
            if (done && n != segments[k].frames) {
                error = "segment " + std::to_string(k + 1) + " holds " + std::to_string(n) + " frames, not " +
                        std::to_string(segments[k].frames);
                return false;
            }
            if (!moveFrames(c.output, plan.output, segments[k].firstFrame, n, error)) return false;
            joined.frames += n;
        } else {
            joined.frames += done ? segments[k].frames : 0;
        }
        ++joined.segments;
        if (!done) {
            joined.partial = true;
            break;
        }
    }
    joined.partial = joined.partial || joined.segments < segments.size();
    return true;
}

// The kept h.264 segments joined by ffmpeg's concat, the sound added.
bool joinVideo(const CapturePlan& plan, const std::vector<Child>& children, const Pieces& pieces,
               const Joined& joined, std::string& error)
{
    if (joined.segments == 0) return true;
    const std::string list = pieces.listPath();
    std::ofstream out(list);
    for (size_t k = 0; k < joined.segments; ++k) out << concatLine(fs::absolute(children[k].output).string());
    out.close();
    if (!out) {
        error = "cannot write " + list;
        return false;
    }
    const bool soundThere = plan.sound && fs::exists(pieces.wavPath());
    const pid_t join = startProgram(joinArguments(list, soundThere ? pieces.wavPath() : "", plan.output, joined.partial),
                                    -1, error);
    if (join < 0 || !waitProgram(join, "ffmpeg (joining the segments)", error)) {
        std::remove(plan.output.c_str());
        return false;
    }
    return true;
}

// The soundtrack beside the frames: after an interrupt it ends where the
// frames kept do.
bool keepSound(const CapturePlan& plan, const Pieces& pieces, const Joined& joined, std::string& error)
{
    if (!plan.sound || nothingKept(plan, joined) || !fs::exists(pieces.wavPath())) return true;
    if (joined.partial && joined.frames <= framesBefore(plan.startMs, plan.endMs, plan.fps)) {
        const int64_t soundFrames =
            samplesBefore(frameTimeMs(joined.frames, plan.fps, plan.startMs), SoundtrackCapture::rate) -
            samplesBefore(plan.startMs, SoundtrackCapture::rate);
        if (!cutWavFile(pieces.wavPath(), soundFrames, error)) return false;
    }
    const std::string wav = plan.output + "/" + soundtrackFileName;
    if (std::rename(pieces.wavPath().c_str(), wav.c_str()) != 0) {
        error = "cannot move " + pieces.wavPath() + " to " + wav + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// What an interrupted capture says it kept; returns its exit status.
int reportInterrupt(const CapturePlan& plan, const Joined& joined, size_t segments, int64_t totalFrames,
                    bool soundKept)
{
    const int signal = interruptSignal();
    if (nothingKept(plan, joined)) return reportNothingKept(signal, true, "a frame");
    if (plan.kind == OutputKind::video) {
        std::fprintf(stderr, "invite-capture: interrupted by %s; the workers are stopped; %s holds the first %zu "
                             "of %zu segments, the last of them cut short%s\n",
                     interruptName(signal), plan.output.c_str(), joined.segments, segments,
                     soundKept ? ", with their sound" : ", without sound");
    } else {
        std::fprintf(stderr, "invite-capture: interrupted by %s; the workers are stopped; %s holds frames 0 to "
                             "%lld of %lld without a gap%s\n",
                     interruptName(signal), plan.output.c_str(), static_cast<long long>(joined.frames - 1),
                     static_cast<long long>(totalFrames), soundKept ? " and the soundtrack to the same time" : "");
    }
    return interruptStatus(signal);
}

void reportDone(const CapturePlan& plan, bool soundtrackPlays, int64_t totalFrames, size_t workers, int32_t threads,
                size_t segments, double seconds)
{
    const int64_t soundFrames = samplesBefore(endWithExitMs(plan), SoundtrackCapture::rate) -
                                samplesBefore(plan.startMs, SoundtrackCapture::rate);
    std::printf("invite-capture: %lld frames of %dx%d at %d fps (%s to %s%s), %s, in %s\n",
                static_cast<long long>(totalFrames), plan.outputWidth, plan.outputHeight, plan.fps,
                timeText(plan.startMs).c_str(), timeText(plan.endMs).c_str(), plan.withExit ? " and the exit" : "",
                soundText(plan, soundFrames, soundtrackPlays).c_str(), plan.output.c_str());
    std::printf("invite-capture: %zu workers (LP_NUM_THREADS=%d each) drew, read and wrote them in %zu segments "
                "in %.2f s: %.1f frames/s\n",
                workers, threads, segments, seconds, seconds > 0 ? static_cast<double>(totalFrames) / seconds : 0.0);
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
    const std::string self = selfPath();
    if (self.empty()) return fail("cannot find this program's own file to start the workers with");
    CapturePlan plan;
    bool soundtrackPlays = false;
    int status = 0;
    if (!settlePlan(firstPlan, options, haveFfmpeg, plan, soundtrackPlays, status)) return status;
    const std::vector<Segment> segments = splitRange(plan, plan.jobs * segmentsPerJob);
    const size_t workers = std::min<size_t>(static_cast<size_t>(plan.jobs), segments.size());
    const int32_t threads = rasteriserThreads(cores, static_cast<int32_t>(workers));
    const int64_t totalFrames = segments.back().firstFrame + segments.back().frames;

    std::string error;
    Pieces pieces;
    if (!preparePieces(plan, pieces, error)) return fail(error);
    std::vector<Child> children = makeChildren(self, plan, options, segments, pieces);
    if (!plan.quiet)
        std::fprintf(stderr, "invite-capture: %lld frames in %zu segments, drawn by %zu workers at once "
                             "(LP_NUM_THREADS=%d each)%s\n",
                     static_cast<long long>(totalFrames), segments.size(), workers, threads,
                     plan.sound ? ", the soundtrack by one more" : "");

    const auto start = std::chrono::steady_clock::now();
    // Progress by finished segments, its time that of the frames done
    // without a gap.
    ProgressBar progress(totalFrames, !plan.quiet);
    WorkerPool pool(children, segments, plan.startMs, plan.sound, workers, workerEnvironment(threads), progress);
    const bool good = pool.run(error);
    progress.finish();
    for (const std::string& note : pool.killedNotes()) std::fprintf(stderr, "invite-capture: %s\n", note.c_str());
    // A soundtrack's worker that was killed may have left its WAV half-written.
    const bool soundKept = plan.sound && !children.back().killed;
    if (plan.sound && !soundKept) std::remove(pieces.wavPath().c_str());
    if (!good) return fail(error.empty() ? "a worker failed" : error);

    Joined joined;
    const bool video = plan.kind == OutputKind::video;
    if (!keepSegments(plan, segments, children, joined, error) ||
        !(video ? joinVideo(plan, children, pieces, joined, error) : keepSound(plan, pieces, joined, error)))
        return fail(error);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (interruptSignal() != 0) return reportInterrupt(plan, joined, segments.size(), totalFrames, soundKept);
    reportDone(plan, soundtrackPlays, totalFrames, workers, threads, segments.size(), seconds);
    return 0;
}

}  // namespace capture
