#include "capture/capture_loop.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "audio/music_track.h"
#include "capture/capture_options.h"
#include "capture/frame_pixels.h"
#include "capture/frame_timing.h"
#include "capture/frame_writer.h"
#include "capture/interrupt.h"
#include "capture/parallel_capture.h"
#include "capture/progress_bar.h"
#include "capture/scene_recorder.h"
#include "capture/soundtrack_capture.h"
#include "capture/video_encoder.h"
#include "capture/wav_writer.h"
#include "platform/linux/offscreen_gl.h"

namespace {

// As many PNGs are compressed at once: at 512 x 256 one frame takes about a
// third of a draw; two threads keep up with larger frames too.
constexpr int pngThreads = 2;

int fail(const std::string& message)
{
    std::fprintf(stderr, "invite-capture: %s\n", message.c_str());
    return 1;
}

int refuse(const std::string& message, bool withUsage)
{
    std::fprintf(stderr, "invite-capture: %s\n%s%s", message.c_str(), withUsage ? "\n" : "",
                 withUsage ? captureUsage() : "");
    return 2;
}

double secondsSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

std::string timeText(int32_t ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d.%03d s", ms / 1000, ms % 1000);
    return text;
}

// The parts of an MP4 in the making, removed when the capture does not get
// as far as the video.
class PartFiles {
public:
    ~PartFiles()
    {
        for (const std::string& p : paths) std::remove(p.c_str());
    }
    std::vector<std::string> paths;
};

// One capture: frames drawn at their times with the sound pulled up to each,
// read back and handed to the sink, the sound to the WAV file.
class CaptureRun {
public:
    // Without a recorder and a sink only the sound is made, pulled exactly as
    // a capture with frames pulls it; without a WAV file the sound is pulled
    // for the scene's clock and dropped.
    CaptureRun(const CapturePlan& plan, SceneRecorder* recorder, SoundtrackCapture& sound, FrameSink* sink,
               WavWriter* wav, ProgressBar& progress, int64_t totalFrames)
        : plan_(plan), recorder_(recorder), sound_(sound), sink_(sink), wav_(wav), progress_(progress),
          totalFrames_(totalFrames), firstKept_(samplesBefore(plan.startMs, SoundtrackCapture::rate)),
          upscaleHere_(plan.filter == "nearest" &&
                       (plan.outputWidth != plan.width || plan.outputHeight != plan.height))
    {
    }

    // Pulls sound up to total sound frames since time 0; what lies at or
    // after the range's start goes to the WAV file.
    bool pullSound(int64_t total)
    {
        const int64_t from = sound_.pulled();
        if (total <= from) return true;
        buffer_.clear();
        if (!sound_.pullTo(total, buffer_, error)) return false;
        const int64_t skip = std::clamp<int64_t>(firstKept_ - from, 0, total - from);
        if (wav_ != nullptr &&
            !wav_->write(buffer_.data() + static_cast<size_t>(skip) * SoundtrackCapture::channels, total - from - skip)) {
            error = wav_->error();
            return false;
        }
        return true;
    }

    // Frame n: the sound up to its time, the draw, the read, the write. When
    // checked, the time the scene drew at must be the frame's own.
    // An interrupt ends the run before the next frame.
    bool frame(int64_t n, bool checkTime)
    {
        if (interruptSignal() != 0) {
            interrupted = true;
            return false;
        }
        const int32_t t = frameTimeMs(n, plan_.fps, plan_.startMs);
        if (!pullSound(samplesThrough(t, SoundtrackCapture::rate))) return false;
        if (recorder_ == nullptr) {
            done = n + 1;
            progress_.update(n + 1, t);
            return true;
        }
        const int32_t drawnAt = recorder_->drawFrame(t);
        if (checkTime && drawnAt != t) {
            error = "frame " + std::to_string(n) + " was drawn at " + timeText(drawnAt) + " instead of its time " +
                    timeText(t) + ": the soundtrack's position strayed from the frames";
            return false;
        }
        recorder_->readFrame(picture_);
        const bool written = upscaleHere_
                                 ? sink_->write(upscaleNearest(picture_, plan_.outputWidth, plan_.outputHeight), error)
                                 : sink_->write(picture_, error);
        if (!written) return false;
        done = n + 1;
        progress_.update(n + 1, t);
        return true;
    }

    // The program's exit from the end of the range on: the soundtrack's
    // farewell rendered as the exit runs it, the frames from firstFrame on
    // drawn as their times come up in its sound. The scene's clock is the
    // soundtrack's position, which slows with the falling pitch, so the
    // picture slows to a hold as the sound dies.
    bool farewell(int64_t firstFrame)
    {
        const int64_t fadeStart = sound_.pulled();
        int64_t elapsedMs = 0;
        int64_t n = firstFrame;
        bool good = true;
        sound_.farewell([&](uint32_t ms) {
            elapsedMs += ms;
            const int64_t target = fadeStart + elapsedMs * SoundtrackCapture::rate / 1000;
            while (good && n < totalFrames_ &&
                   samplesThrough(frameTimeMs(n, plan_.fps, plan_.startMs), SoundtrackCapture::rate) <= target)
                good = frame(n++, false);
            good = good && pullSound(target);
            // The slides only move as sound is pulled: stop the engine, or
            // the farewell would wait for ever.
            if (!good) sound_.close();
        });
        // Frames that the farewell's sound did not reach.
        while (good && n < totalFrames_) good = frame(n++, false);
        return good;
    }

    std::string error;
    bool interrupted = false;
    int64_t done = 0;   // frames handed to the sink

private:
    const CapturePlan& plan_;
    SceneRecorder* recorder_;
    SoundtrackCapture& sound_;
    FrameSink* sink_;
    WavWriter* wav_;
    ProgressBar& progress_;
    int64_t totalFrames_;
    int64_t firstKept_;
    bool upscaleHere_;
    Picture picture_;
    std::vector<int16_t> buffer_;
};

std::string soundText(const CapturePlan& plan, int64_t soundFrames, bool soundtrack)
{
    if (!plan.sound) return "no sound";
    char text[64];
    std::snprintf(text, sizeof text, "%.3f s of %s", static_cast<double>(soundFrames) / SoundtrackCapture::rate,
                  soundtrack ? "soundtrack" : "silence");
    return text;
}

// The frames and the sound of a plain run, or the sound alone; the
// command line has been read and the data folder found.
int runSerial(const CapturePlan& firstPlan, const CaptureOptions& options, bool haveFfmpeg)
{
    CapturePlan plan = firstPlan;
    std::string error;
    const bool frames = plan.kind != OutputKind::sound;
    // Declared before the scene, so that the engine's offline run outlives it:
    // the scene's end fades its soundtrack out on that engine.
    SoundtrackCapture sound;
    OffscreenGl gl;
    SceneRecorder recorder;
    MusicTrack soundOnlyTrack;
    const auto buildStart = std::chrono::steady_clock::now();
    if (frames && !gl.open(plan.width, plan.height))
        return fail(std::string("no off-screen GL context: ") + gl.error());
    if (!sound.open(error)) return fail(error);
    if (frames) {
        if (!recorder.build(plan.width, plan.height, plan.startMs))
            return fail("the scene could not be built (a data file is missing?)");
        sound.follow(recorder.music());
    } else {
        // The sound alone: the scene's soundtrack started as the scene starts it.
        soundOnlyTrack.play(soundtrackFile);
        sound.follow(&soundOnlyTrack);
    }
    if (sound.channel() == 0 && plan.sound)
        std::fprintf(stderr, "invite-capture: the scene plays no soundtrack; the sound is silence\n");
    if (!makeCapturePlan(options, haveFfmpeg, sound.lengthMs(), plan, error)) return refuse(error, false);
    plan.jobs = 1;
    const double buildSeconds = secondsSince(buildStart);
    if (sound.lengthMs() > 0 && plan.endMs > sound.lengthMs())
        std::fprintf(stderr,
                     "invite-capture: the range runs past the soundtrack's end at %s; from there the soundtrack "
                     "starts over and the demo with it\n",
                     timeText(sound.lengthMs()).c_str());

    // Where the frames and the sound go.
    PartFiles parts;
    std::unique_ptr<FrameSink> sink;
    std::string wavPath;
    if (plan.kind == OutputKind::sound) {
        const std::filesystem::path parent = std::filesystem::path(plan.output).parent_path();
        if (!parent.empty() && !makeFolders(parent.string(), error)) return fail(error);
        wavPath = plan.output;
    } else if (plan.kind == OutputKind::pictures) {
        auto writer = std::make_unique<PngFrameWriter>();
        if (!writer->open(plan.output, error, pngThreads)) return fail(error);
        if (plan.sound) wavPath = plan.output + "/" + soundtrackFileName;
        sink = std::move(writer);
    } else {
        const std::filesystem::path parent = std::filesystem::path(plan.output).parent_path();
        if (!parent.empty() && !makeFolders(parent.string(), error)) return fail(error);
        const bool ffmpegScales = plan.filter != "nearest";
        VideoSettings settings;
        settings.output = plan.output;
        settings.videoPart = plan.output + ".frames.mp4";
        settings.soundPath = plan.sound ? plan.output + ".sound.wav" : std::string();
        settings.width = ffmpegScales ? plan.width : plan.outputWidth;
        settings.height = ffmpegScales ? plan.height : plan.outputHeight;
        settings.outputWidth = plan.outputWidth;
        settings.outputHeight = plan.outputHeight;
        settings.fps = plan.fps;
        settings.filter = plan.filter;
        wavPath = settings.soundPath;
        parts.paths = {settings.videoPart};
        if (plan.sound) parts.paths.push_back(settings.soundPath);
        auto encoder = std::make_unique<VideoEncoder>();
        if (!encoder->open(settings, error)) return fail(error);
        sink = std::move(encoder);
    }
    WavWriter wav;
    if (!wavPath.empty() && !wav.open(wavPath.c_str(), WavFormat{SoundtrackCapture::rate, SoundtrackCapture::channels}))
        return fail(wav.error());

    const int64_t rangeFrames = framesBefore(plan.startMs, plan.endMs, plan.fps);
    const int64_t totalFrames =
        plan.withExit ? framesBefore(plan.startMs, plan.endMs + exitFadeMs, plan.fps) : rangeFrames;
    const int32_t soundEndMs = plan.withExit ? plan.endMs + exitFadeMs : plan.endMs;
    ProgressBar progress(totalFrames, !plan.quiet);
    CaptureRun run(plan, frames ? &recorder : nullptr, sound, sink.get(), wavPath.empty() ? nullptr : &wav, progress,
                   totalFrames);

    // The shell's draw before its loop, at the first frame's time.
    if (!run.pullSound(samplesThrough(plan.startMs, SoundtrackCapture::rate))) return fail(run.error);
    if (frames) recorder.drawFirst();

    const auto loopStart = std::chrono::steady_clock::now();
    bool good = true;
    for (int64_t n = 0; good && n < rangeFrames; ++n) {
        // Past the soundtrack's end the scene's clock starts over with it.
        const bool inFirstPass = sound.lengthMs() < 0 || frameTimeMs(n, plan.fps, plan.startMs) < sound.lengthMs();
        good = run.frame(n, inFirstPass);
    }
    good = good && run.pullSound(samplesBefore(plan.endMs, SoundtrackCapture::rate));
    if (good && plan.withExit) good = run.farewell(rangeFrames);
    good = good && run.pullSound(samplesBefore(soundEndMs, SoundtrackCapture::rate));
    progress.finish();

    if (!good && !run.interrupted) {
        // What was written stays only where it is whole: the frames so far
        // (a failed one leaves no file) and a WAV whose header counts what
        // it holds. A video is not finished: its parts go.
        std::string ignored;
        if (plan.kind == OutputKind::pictures) sink->finish(ignored);
        if (!wavPath.empty()) wav.close();
        if (plan.kind == OutputKind::video) sink.reset();
        return fail(run.error);
    }
    // Interrupted: what was made so far is finished as a shorter capture,
    // its sound as long as its frames.
    if (run.interrupted && run.done <= rangeFrames &&
        !run.pullSound(samplesBefore(frameTimeMs(run.done, plan.fps, plan.startMs), SoundtrackCapture::rate))) {
        if (plan.kind == OutputKind::pictures) sink->finish(error);
        if (!wavPath.empty()) wav.close();
        return fail(run.error);
    }
    const int64_t soundFrames = wav.soundFrames();
    if (!wavPath.empty() && !wav.close()) {
        if (plan.kind == OutputKind::pictures) sink->finish(error);
        return fail(wav.error());
    }
    if (sink && !sink->finish(error)) {
        if (plan.kind == OutputKind::video) std::remove(plan.output.c_str());
        return fail(error);
    }
    const double loopSeconds = secondsSince(loopStart);
    // The farewell has been rendered with the frames; the scene goes now.
    recorder.destroy();

    const char* what = plan.kind == OutputKind::sound ? "sound frames' times" : "frames";
    if (run.interrupted) {
        const int signal = interruptSignal();
        std::fprintf(stderr,
                     "invite-capture: interrupted by %s after %lld of %lld %s; %s holds the capture so far "
                     "(%.3f s of sound)\n",
                     interruptName(signal), static_cast<long long>(run.done), static_cast<long long>(totalFrames),
                     what, plan.output.c_str(), static_cast<double>(soundFrames) / SoundtrackCapture::rate);
        return interruptStatus(signal);
    }
    if (plan.kind == OutputKind::sound) {
        std::printf("invite-capture: %.3f s of %s (%s to %s%s) in %s\n",
                    static_cast<double>(soundFrames) / SoundtrackCapture::rate,
                    sound.channel() != 0 ? "soundtrack" : "silence", timeText(plan.startMs).c_str(),
                    timeText(plan.endMs).c_str(), plan.withExit ? " and the exit" : "", plan.output.c_str());
        return 0;
    }
    std::printf("invite-capture: %lld frames of %dx%d at %d fps (%s to %s%s), %s, in %s\n",
                static_cast<long long>(totalFrames), plan.outputWidth, plan.outputHeight, plan.fps,
                timeText(plan.startMs).c_str(), timeText(plan.endMs).c_str(), plan.withExit ? " and the exit" : "",
                soundText(plan, soundFrames, sound.channel() != 0).c_str(), plan.output.c_str());
    std::printf("invite-capture: scene built in %.2f s; frames drawn, read and written in %.2f s: %.1f frames/s\n",
                buildSeconds, loopSeconds, loopSeconds > 0 ? static_cast<double>(totalFrames) / loopSeconds : 0.0);
    return 0;
}

}  // namespace

int runCapture(int argc, const char* const* argv)
{
    // A dead ffmpeg shows as a failed write, not as the end of this program.
    std::signal(SIGPIPE, SIG_IGN);
    installInterruptHandlers();
    // A worker of a parallel capture goes when the capture that started it does.
    if (std::getenv(workerVariable) != nullptr) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() == 1) return interruptStatus(SIGTERM);
    }

    CaptureOptions options;
    std::string error;
    if (!parseCaptureOptions(argc, argv, options, error)) return refuse(error, true);
    if (options.help) {
        std::fputs(captureUsage(), stdout);
        return 0;
    }
    const bool haveFfmpeg = findProgram("ffmpeg", std::getenv("PATH"));
    CapturePlan plan;
    // Checked once before the slow start so that a bad command line fails at
    // once; settled again when the soundtrack's length is known.
    if (!makeCapturePlan(options, haveFfmpeg, -1, plan, error)) return refuse(error, true);
    std::error_code ec;
    if (!std::filesystem::is_directory("data", ec))
        return fail("no data/ folder here: run it from the folder that holds the demo's data (the build folder)");
    const int32_t cores = availableCores();
    if (plan.jobs == 0) plan.jobs = defaultJobs(cores);
    if (plan.kind != OutputKind::sound && plan.jobs > 1) return runParallel(plan, options, haveFfmpeg, cores);
    return runSerial(plan, options, haveFfmpeg);
}
