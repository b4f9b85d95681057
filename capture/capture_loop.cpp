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
#include "capture/capture_messages.h"
#include "capture/capture_options.h"
#include "capture/frame_pixels.h"
#include "capture/frame_timing.h"
#include "capture/frame_writer.h"
#include "capture/interrupt.h"
#include "capture/output_files.h"
#include "capture/parallel_capture.h"
#include "capture/progress_bar.h"
#include "capture/scene_recorder.h"
#include "capture/soundtrack_capture.h"
#include "capture/video_encoder.h"
#include "capture/wav_writer.h"
#include "platform/linux/offscreen_gl.h"

namespace capture {

namespace {

// As many PNGs are compressed at once: at 512 x 256 one frame takes about a
// third of a draw; two threads keep up with larger frames too.
constexpr int pngThreads = 2;

double secondsSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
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
        sound_.farewell(plan_.farewell, [&](uint32_t ms) {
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
    png::Picture picture_;
    std::vector<int16_t> buffer_;
};

// What a plain run draws with: the off-screen context, the scene and the
// soundtrack's offline run. The sound is declared before the scene, so that
// the engine's offline run outlives it: the scene's end fades its soundtrack
// out on that engine.
struct SerialScene {
    SoundtrackCapture sound;
    platform::OffscreenGl gl;
    SceneRecorder recorder;
    audio::MusicTrack soundOnlyTrack;
};

// The context, the engine and the scene; for the sound alone, the
// soundtrack started as the scene starts it. Returns 0, or the exit status.
int startScene(const CapturePlan& plan, SerialScene& scene)
{
    std::string error;
    const bool frames = plan.kind != OutputKind::sound;
    if (frames && !scene.gl.open(plan.width, plan.height))
        return fail(std::string("no off-screen GL context: ") + scene.gl.error());
    if (!scene.sound.open(error)) return fail(error);
    if (frames) {
        if (!scene.recorder.build(plan.width, plan.height, plan.startMs))
            return fail("the scene could not be built: a data file it needs could not be read (said above)");
        scene.sound.follow(scene.recorder.music());
    } else {
        scene.soundOnlyTrack.play(soundtrackFile);
        scene.sound.follow(&scene.soundOnlyTrack);
    }
    return 0;
}

// Where the frames and the sound go: the sink of the frames (none for the
// sound alone), the WAV file (none without sound), and the parts of an MP4
// in the making.
struct SerialOutputs {
    PartFiles parts;
    std::unique_ptr<FrameSink> sink;
    PngFrameWriter* frames = nullptr;   // the sink, when it writes PNG frames
    std::string wavPath;
    WavWriter wav;
};

// The ffmpeg settings of the plan's video; nearest-neighbour upscaling is
// done here, ffmpeg's filters by ffmpeg.
VideoSettings videoSettings(const CapturePlan& plan)
{
    const bool ffmpegScales = plan.filter != "nearest";
    VideoSettings settings;
    settings.output = plan.output;
    settings.width = ffmpegScales ? plan.width : plan.outputWidth;
    settings.height = ffmpegScales ? plan.height : plan.outputHeight;
    settings.outputWidth = plan.outputWidth;
    settings.outputHeight = plan.outputHeight;
    settings.fps = plan.fps;
    settings.filter = plan.filter;
    return settings;
}

bool openOutputs(const CapturePlan& plan, SerialOutputs& out, std::string& error)
{
    if (plan.kind == OutputKind::pictures) {
        auto writer = std::make_unique<PngFrameWriter>();
        if (!writer->open(plan.output, error, pngThreads)) return false;
        if (plan.sound) out.wavPath = plan.output + "/" + soundtrackFileName;
        out.frames = writer.get();
        out.sink = std::move(writer);
    } else {
        const std::filesystem::path parent = std::filesystem::path(plan.output).parent_path();
        if (!parent.empty() && !makeFolders(parent.string(), error)) return false;
        if (plan.kind == OutputKind::sound) {
            out.wavPath = plan.output;
        } else {
            // The parts' names are this run's own: another capture's
            // parts are never written over or removed.
            VideoSettings settings = videoSettings(plan);
            if (!makeUniqueFile(plan.output, ".frames-", ".mp4", settings.videoPart, error)) return false;
            out.parts.paths = {settings.videoPart};
            if (plan.sound) {
                if (!makeUniqueFile(plan.output, ".sound-", ".wav", settings.soundPath, error)) return false;
                out.parts.paths.push_back(settings.soundPath);
            }
            out.wavPath = settings.soundPath;
            auto encoder = std::make_unique<VideoEncoder>();
            if (!encoder->open(settings, error)) return false;
            out.sink = std::move(encoder);
        }
    }
    if (!out.wavPath.empty() &&
        !out.wav.open(out.wavPath.c_str(), WavFormat{SoundtrackCapture::rate, SoundtrackCapture::channels})) {
        error = out.wav.error();
        return false;
    }
    return true;
}

// Frames in the range, and with the exit's fade after it.
int64_t rangeFramesOf(const CapturePlan& plan) { return framesBefore(plan.startMs, plan.endMs, plan.fps); }
int64_t totalFramesOf(const CapturePlan& plan) { return framesBefore(plan.startMs, endWithExitMs(plan), plan.fps); }

// The whole range: the shell's draw before its loop at the first frame's
// time, the frames, the exit's farewell, the sound to the end. False when a
// frame or the sound failed or an interrupt came.
bool drawRange(const CapturePlan& plan, SerialScene& scene, CaptureRun& run)
{
    const bool frames = plan.kind != OutputKind::sound;
    const int64_t rangeFrames = rangeFramesOf(plan);
    if (!run.pullSound(samplesThrough(plan.startMs, SoundtrackCapture::rate))) return false;
    if (frames) scene.recorder.drawFirst();
    bool good = true;
    for (int64_t n = 0; good && n < rangeFrames; ++n) {
        // Past the soundtrack's end the scene's clock starts over with it.
        const bool inFirstPass =
            scene.sound.lengthMs() < 0 || frameTimeMs(n, plan.fps, plan.startMs) < scene.sound.lengthMs();
        good = run.frame(n, inFirstPass);
    }
    good = good && run.pullSound(samplesBefore(plan.endMs, SoundtrackCapture::rate));
    if (good && plan.withExit) good = run.farewell(rangeFrames);
    return good && run.pullSound(samplesBefore(endWithExitMs(plan), SoundtrackCapture::rate));
}

// Sound frames that go with the capture's first n frames: those before
// frame n's time; -1 when the frames reach into the exit, whose sound goes
// with its frames as it was pulled.
int64_t soundForFrames(const CapturePlan& plan, int64_t n)
{
    if (n > rangeFramesOf(plan)) return -1;
    return samplesBefore(frameTimeMs(n, plan.fps, plan.startMs), SoundtrackCapture::rate) -
           samplesBefore(plan.startMs, SoundtrackCapture::rate);
}

// Whether the WAV, closed after a failure, stays: only beside PNG frames
// that were kept, cut to their length, and only when it reaches that far.
bool keepSoundAfterFailure(const CapturePlan& plan, SerialOutputs& out, bool wavWhole)
{
    if (out.frames == nullptr) return false;
    const int64_t kept = out.frames->framesKept();
    if (kept == 0) return false;
    const int64_t sound = soundForFrames(plan, kept);
    if (sound < 0) return wavWhole;
    std::string ignored;
    return out.wav.soundFrames() >= sound && cutWavFile(out.wavPath, sound, ignored);
}

// A failed frame or sound: what was written stays only where it is whole
// and goes with the rest: the frames so far (a failed one leaves no file),
// with a WAV as long as they are. The sound alone is not kept, nor a WAV
// that does not reach the frames' end; a video is not finished: its parts go.
int endAfterFailure(const CapturePlan& plan, SerialOutputs& out, const std::string& error)
{
    std::string ignored;
    if (out.frames != nullptr) out.frames->finish(ignored);
    if (!out.wavPath.empty()) out.wav.close();
    const bool wavWhole = !out.wavPath.empty() && out.wav.error().empty();
    if (plan.kind == OutputKind::video) out.sink.reset();
    if (!out.wavPath.empty() && !keepSoundAfterFailure(plan, out, wavWhole)) std::remove(out.wavPath.c_str());
    return fail(error);
}

// Interrupted before the first frame was made (or the sound alone before
// any): nothing is kept, not even an empty WAV or video.
int endBeforeAFrame(const CapturePlan& plan, SerialOutputs& out)
{
    std::string ignored;
    if (out.frames != nullptr) out.frames->finish(ignored);
    if (!out.wavPath.empty()) {
        out.wav.close();
        std::remove(out.wavPath.c_str());
    }
    // A video's encoder ends without frames; its parts go.
    if (plan.kind == OutputKind::video) out.sink.reset();
    return reportNothingKept(interruptSignal(), false, plan.kind == OutputKind::sound ? "any sound" : "a frame");
}

// The capture completed, or after an interrupt what was made so far
// finished as a shorter capture, its sound as long as its frames. Returns
// 0, or the exit status of a failure.
int finishOutputs(const CapturePlan& plan, SerialOutputs& out, CaptureRun& run)
{
    std::string error;
    if (run.interrupted && run.done <= rangeFramesOf(plan) &&
        !run.pullSound(samplesBefore(frameTimeMs(run.done, plan.fps, plan.startMs), SoundtrackCapture::rate)))
        return endAfterFailure(plan, out, run.error);
    if (!out.wavPath.empty() && !out.wav.close()) return endAfterFailure(plan, out, out.wav.error());
    if (out.sink && !out.sink->finish(error)) {
        if (plan.kind == OutputKind::video) std::remove(plan.output.c_str());
        return endAfterFailure(plan, out, error);
    }
    return 0;
}

// What an interrupted plain run says it kept; returns its exit status.
int reportInterrupt(const CapturePlan& plan, const CaptureRun& run, int64_t soundFrames)
{
    const int signal = interruptSignal();
    const char* what = plan.kind == OutputKind::sound ? "sound frames' times" : "frames";
    std::fprintf(stderr,
                 "invite-capture: interrupted by %s after %lld of %lld %s; %s holds the capture so far "
                 "(%.3f s of sound)\n",
                 interruptName(signal), static_cast<long long>(run.done), static_cast<long long>(totalFramesOf(plan)),
                 what, plan.output.c_str(), static_cast<double>(soundFrames) / SoundtrackCapture::rate);
    return interruptStatus(signal);
}

void reportDone(const CapturePlan& plan, int64_t soundFrames, bool soundtrack, double buildSeconds, double loopSeconds)
{
    if (plan.kind == OutputKind::sound) {
        std::printf("invite-capture: %.3f s of %s (%s to %s%s) in %s\n",
                    static_cast<double>(soundFrames) / SoundtrackCapture::rate, soundtrack ? "soundtrack" : "silence",
                    timeText(plan.startMs).c_str(), timeText(plan.endMs).c_str(), plan.withExit ? " and the exit" : "",
                    plan.output.c_str());
        return;
    }
    const int64_t totalFrames = totalFramesOf(plan);
    std::printf("invite-capture: %lld frames of %dx%d at %d fps (%s to %s%s), %s, in %s\n",
                static_cast<long long>(totalFrames), plan.outputWidth, plan.outputHeight, plan.fps,
                timeText(plan.startMs).c_str(), timeText(plan.endMs).c_str(), plan.withExit ? " and the exit" : "",
                soundText(plan, soundFrames, soundtrack).c_str(), plan.output.c_str());
    std::printf("invite-capture: scene built in %.2f s; frames drawn, read and written in %.2f s: %.1f frames/s\n",
                buildSeconds, loopSeconds, loopSeconds > 0 ? static_cast<double>(totalFrames) / loopSeconds : 0.0);
}

// The frames and the sound of a plain run, or the sound alone; the
// command line has been read and the data folder found.
int runSerial(const CapturePlan& firstPlan, const CaptureOptions& options, bool haveFfmpeg)
{
    SerialScene scene;
    const auto buildStart = std::chrono::steady_clock::now();
    if (const int status = startScene(firstPlan, scene); status != 0) return status;
    CapturePlan plan = firstPlan;
    std::string error;
    if (!makeCapturePlan(options, haveFfmpeg, scene.sound.lengthMs(), plan, error)) {
        warnAboutSoundtrack(scene.sound.channel() != 0, firstPlan.sound, -1, 0);
        return refuse(error, false);
    }
    plan.jobs = 1;
    plan.farewell = firstPlan.farewell;
    const double buildSeconds = secondsSince(buildStart);
    warnAboutSoundtrack(scene.sound.channel() != 0, firstPlan.sound, scene.sound.lengthMs(), plan.endMs);

    SerialOutputs out;
    if (!openOutputs(plan, out, error)) return fail(error);
    const bool frames = plan.kind != OutputKind::sound;
    ProgressBar progress(totalFramesOf(plan), !plan.quiet);
    CaptureRun run(plan, frames ? &scene.recorder : nullptr, scene.sound, out.sink.get(),
                   out.wavPath.empty() ? nullptr : &out.wav, progress, totalFramesOf(plan));
    const auto loopStart = std::chrono::steady_clock::now();
    const bool good = drawRange(plan, scene, run);
    progress.finish();
    if (!good && !run.interrupted) return endAfterFailure(plan, out, run.error);
    if (run.interrupted && run.done == 0) return endBeforeAFrame(plan, out);
    if (const int status = finishOutputs(plan, out, run); status != 0) return status;
    const double loopSeconds = secondsSince(loopStart);
    // The farewell has been rendered with the frames; the scene goes now.
    scene.recorder.destroy();

    const int64_t soundFrames = out.wav.soundFrames();
    if (run.interrupted) return reportInterrupt(plan, run, soundFrames);
    reportDone(plan, soundFrames, scene.sound.channel() != 0, buildSeconds, loopSeconds);
    return 0;
}

}  // namespace

int runCapture(int argc, const char* const* argv, const audio::Farewell& farewell)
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
    if (!makeCapturePlan(options, haveFfmpeg, soundtrackNotOpenedYet, plan, error)) return refuse(error, true);
    plan.farewell = farewell;
    std::error_code ec;
    if (!std::filesystem::is_directory("data", ec))
        return fail("no data/ folder here: run it from the folder that holds the demo's data (the build folder)");
    // An output that cannot be written is refused before the scene is built,
    // and so is one that another capture is writing.
    if (!checkOutputPath(plan.kind, plan.output, error)) return fail(error);
    OutputLock lock;
    if (!lock.take(plan.output, error)) return fail(error);
    if (plan.kind == OutputKind::pictures && !options.overwrite && holdsCapture(plan.output))
        return fail(plan.output + " holds the frames or the soundtrack of another capture; --overwrite replaces them");
    const int32_t cores = availableCores();
    if (plan.jobs == 0) plan.jobs = defaultJobs(cores);
    if (plan.kind != OutputKind::sound && plan.jobs > 1) return runParallel(plan, options, haveFfmpeg, cores);
    return runSerial(plan, options, haveFfmpeg);
}

}  // namespace capture
