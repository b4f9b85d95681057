#include "capture/video_encoder.h"

#include "capture/interrupt.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace capture {

namespace {

// x264 at a quality that video sites recompress without visible loss.
constexpr const char* crf = "16";
constexpr const char* soundBitRate = "192k";

std::string sizeText(int32_t w, int32_t h) { return std::to_string(w) + "x" + std::to_string(h); }

}  // namespace

std::vector<std::string> encodeArguments(const VideoSettings& s)
{
    // The scale filter also converts RGB to 4:2:0 YUV, with the BT.709
    // matrix that players assume and that the track is tagged with.
    const std::string scale = "scale=" + std::to_string(s.outputWidth) + ":" + std::to_string(s.outputHeight) +
                              ":flags=" + (s.filter == "nearest" ? std::string("neighbor") : s.filter) +
                              ":out_color_matrix=bt709:out_range=tv,format=yuv420p";
    // Raw video has no header, so the pixel format, size and rate must stand before the -i they
    // describe and match the frames written. The 4:2:0 format needs an even output width and
    // height.
    return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
            "-f", "rawvideo", "-pix_fmt", "rgba", "-video_size", sizeText(s.width, s.height),
            "-framerate", std::to_string(s.fps), "-i", "pipe:0",
            "-vf", scale,
            "-c:v", "libx264", "-preset", "medium", "-crf", crf,
            "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv",
            "-an", "-f", "mp4", s.videoPart};
}

std::vector<std::string> muxArguments(const VideoSettings& s)
{
    // Input 0 gives the pictures and input 1 the sound. The pictures are copied, so they lose no
    // quality a second time; faststart moves the index to the front, so that playback can begin
    // before the whole file has arrived.
    return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
            "-i", s.videoPart, "-i", s.soundPath,
            "-map", "0:v:0", "-map", "1:a:0",
            "-c:v", "copy", "-c:a", "aac", "-b:a", soundBitRate,
            "-movflags", "+faststart", "-f", "mp4", s.output};
}

std::vector<std::string> joinArguments(const std::string& list, const std::string& soundPath,
                                       const std::string& output, bool shortest)
{
    // Without -safe 0 the concat reader refuses absolute paths in the list.
    std::vector<std::string> a = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                                  "-f", "concat", "-safe", "0", "-i", list};
    if (!soundPath.empty()) {
        a.insert(a.end(), {"-i", soundPath, "-map", "0:v:0", "-map", "1:a:0", "-c:a", "aac", "-b:a", soundBitRate});
        if (shortest) a.push_back("-shortest");
    }
    // ffmpeg applies options to the file named after them, so the output comes last, behind the
    // optional sound's input.
    a.insert(a.end(), {"-c:v", "copy", "-movflags", "+faststart", "-f", "mp4", output});
    return a;
}

std::string concatLine(const std::string& path)
{
    // Inside single quotes only the quote itself needs care: '\''.
    std::string line = "file '";
    // The path it's.mp4 becomes 'it'\''s.mp4': close the quotes, an escaped quote, open them
    // again.
    for (char c : path) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return line + "'\n";
}

pid_t startProgram(const std::vector<std::string>& arguments, int input, std::string& error)
{
    std::vector<char*> argv;
    // The pointers lead into the caller's strings, which outlive the spawn call; argv must end
    // with a null.
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate made by dup2 does not carry the close-on-exec flag, so the child keeps its
    // standard input while the original descriptor closes.
    if (input >= 0)
        posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // A process group of its own: Ctrl-C at the terminal reaches this
    // program alone, which then ends the child's input in good order.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t child = -1;
    const int result = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The spawn call returns its error number instead of setting errno, so the text is made from
    // result.
    if (result != 0) {
        error = std::string("cannot run ") + argv[0] + ": " + std::strerror(result);
        return -1;
    }
    return child;
}

bool waitProgram(pid_t child, const char* what, std::string& error)
{
    // The child is in a process group of its own, so a Ctrl-C at the
    // terminal does not reach it, and it is left to finish what it writes:
    // an ffmpeg told to stop while it flushes its last frames would lose
    // them. But it does not keep the capture from ending: when it has not
    // ended within programStopGrace of an interrupt that came while it ran,
    // or at the run's second interrupt, it is killed.
    const int interruptsBefore = interruptCount();
    bool interrupted = false;
    std::chrono::steady_clock::time_point interruptedAt;
    std::string killedFor;
    int status = 0;
    while (true) {
        const pid_t r = waitpid(child, &status, WNOHANG);
        if (r == child) break;
        if (r < 0 && errno != EINTR) {
            error = std::string(what) + ": " + std::strerror(errno);
            return false;
        }
        const int interrupts = interruptCount();
        if (killedFor.empty() && interrupts > interruptsBefore) {
            const auto now = std::chrono::steady_clock::now();
            if (!interrupted) {
                interrupted = true;
                interruptedAt = now;
            }
            const bool second = interrupts >= 2;
            if (second || now - interruptedAt >= programStopGrace) {
                kill(child, SIGKILL);
                killedFor = second ? std::string(" had not ended at a second ") + interruptName(interruptSignal())
                                   : " did not end within " + std::to_string(programStopGrace.count()) + " s of " +
                                         interruptName(interruptSignal());
            }
        }
        struct timespec pause {0, 20 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    if (!killedFor.empty()) {
        error = std::string(what) + killedFor + " and was killed";
        return false;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    error = std::string(what) + (WIFEXITED(status) ? " failed with status " + std::to_string(WEXITSTATUS(status))
                                                   : " was stopped by signal " + std::to_string(WTERMSIG(status)));
    return false;
}

// An encoder dropped without finish still gets its end of input and is waited for, so no zombie
// stays behind; this blocks until ffmpeg ends.
VideoEncoder::~VideoEncoder()
{
    std::string ignored;
    endEncoder(ignored);
}

bool VideoEncoder::open(const VideoSettings& settings, std::string& error)
{
    settings_ = settings;
    int ends[2];
    // Both ends close on exec: the child gets the reading end as its standard
    // input only, so that closing ours is the end of the frames.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe to ffmpeg: ") + std::strerror(errno);
        return false;
    }
    child_ = startProgram(encodeArguments(settings_), ends[0], error);
    // Our copy of the reading end has to go: while it is open, writing to an ffmpeg that died
    // would fill the pipe and block instead of failing.
    close(ends[0]);
    if (child_ < 0) {
        close(ends[1]);
        return false;
    }
    pipe_ = ends[1];
    return true;
}

bool VideoEncoder::write(const png::Picture& frame, std::string& error)
{
    if (pipe_ < 0) {
        error = "the video encoder is not running";
        return false;
    }
    if (frame.width != settings_.width || frame.height != settings_.height || frame.channels != 4) {
        error = "a frame of the wrong size for the video encoder";
        return false;
    }
    const uint8_t* p = frame.pixels.data();
    size_t left = frame.pixels.size();
    while (left > 0) {
        const ssize_t n = ::write(pipe_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = std::string("ffmpeg stopped taking frames: ") + std::strerror(errno);
            std::string reason;
            if (!endEncoder(reason)) error += " (" + reason + ")";
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// The pipe is closed before the wait, since ffmpeg runs until its input ends and the two would
// otherwise wait for each other. child_ is cleared first, so a second call does nothing and
// returns true.
bool VideoEncoder::endEncoder(std::string& error)
{
    if (pipe_ >= 0) {
        close(pipe_);
        pipe_ = -1;
    }
    if (child_ < 0) return true;
    const pid_t child = child_;
    child_ = -1;
    return waitProgram(child, "ffmpeg (encoding the frames)", error);
}

bool VideoEncoder::finish(std::string& error)
{
    if (!endEncoder(error)) return false;
    if (settings_.soundPath.empty()) {
        // Without sound the picture track is already the whole film; rename replaces an existing
        // output but works only within one file system.
        if (std::rename(settings_.videoPart.c_str(), settings_.output.c_str()) != 0) {
            error = "cannot rename " + settings_.videoPart + " to " + settings_.output + ": " + std::strerror(errno);
            return false;
        }
        return true;
    }
    // The WAV must be closed by now, as its header gets its sizes only then.
    const pid_t mux = startProgram(muxArguments(settings_), -1, error);
    if (mux < 0) return false;
    if (!waitProgram(mux, "ffmpeg (adding the soundtrack)", error)) {
        // The half-made output goes, but the picture track stays; it is removed only once the
        // sound is in.
        std::remove(settings_.output.c_str());
        return false;
    }
    std::remove(settings_.videoPart.c_str());
    return true;
}

}  // namespace capture
