#include "capture/capture_loop.h"

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "capture/capture_options.h"
#include "capture/frame_pixels.h"
#include "capture/frame_timing.h"
#include "capture/frame_writer.h"
#include "capture/progress_bar.h"
#include "capture/scene_recorder.h"
#include "capture/soundtrack_capture.h"
#include "capture/video_encoder.h"
#include "capture/wav_writer.h"
#include "platform/offscreen_gl.h"

namespace {

int fail(const std::string& message)
{
    std::fprintf(stderr, "invite-capture: %s\n", message.c_str());
    return 1;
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

// The sound pulled so far goes to the WAV file, less the part before the
// range's first sound frame.
class SoundOutput {
public:
    SoundOutput(SoundtrackCapture& sound, WavWriter& wav, int64_t firstKept)
        : sound_(sound), wav_(wav), firstKept_(firstKept)
    {
    }
    bool pullTo(int64_t total, std::string& error)
    {
        const int64_t from = sound_.pulled();
        buffer_.clear();
        if (!sound_.pullTo(total, buffer_, error)) return false;
        const int64_t skip = std::clamp<int64_t>(firstKept_ - from, 0, total - from);
        const size_t offset = static_cast<size_t>(skip) * sound_.channels();
        if (!wav_.write(buffer_.data() + offset, total - from - skip)) {
            error = "cannot write the soundtrack's WAV file";
            return false;
        }
        return true;
    }

private:
    SoundtrackCapture& sound_;
    WavWriter& wav_;
    int64_t firstKept_;
    std::vector<int16_t> buffer_;
};

}  // namespace

int runCapture(int argc, const char* const* argv)
{
    // A dead ffmpeg shows as a failed write, not as the end of this program.
    std::signal(SIGPIPE, SIG_IGN);

    CaptureOptions options;
    std::string error;
    if (!parseCaptureOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "invite-capture: %s\n\n%s", error.c_str(), captureUsage());
        return 2;
    }
    if (options.help) {
        std::fputs(captureUsage(), stdout);
        return 0;
    }
    const bool haveFfmpeg = findProgram("ffmpeg", std::getenv("PATH"));
    CapturePlan plan;
    // Checked once before the slow start so that a bad command line fails at
    // once; settled again when the soundtrack's length is known.
    if (!makeCapturePlan(options, haveFfmpeg, -1, plan, error)) {
        std::fprintf(stderr, "invite-capture: %s\n\n%s", error.c_str(), captureUsage());
        return 2;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory("data", ec))
        return fail("no data/ folder here: run it from the folder that holds the demo's data (the build folder)");

    const auto buildStart = std::chrono::steady_clock::now();
    OffscreenGl gl;
    if (!gl.open(plan.width, plan.height)) return fail(std::string("no off-screen GL context: ") + gl.error());
    SceneRecorder recorder;
    if (!recorder.build(plan.width, plan.height, plan.startMs))
        return fail("the scene could not be built (a data file is missing?)");
    SoundtrackCapture sound;
    if (!sound.open(*recorder.scene(), error)) return fail(error);
    if (!makeCapturePlan(options, haveFfmpeg, sound.lengthMs(), plan, error)) {
        std::fprintf(stderr, "invite-capture: %s\n", error.c_str());
        return 2;
    }
    const double buildSeconds = secondsSince(buildStart);

    // Where the frames and the sound go.
    std::unique_ptr<FrameSink> sink;
    std::string wavPath;
    const bool ffmpegScales = plan.filter != "nearest";
    if (plan.kind == OutputKind::pictures) {
        auto writer = std::make_unique<PngFrameWriter>();
        if (!writer->open(plan.output, error)) return fail(error);
        wavPath = plan.output + "/" + soundtrackFileName;
        sink = std::move(writer);
    } else {
        const std::filesystem::path parent = std::filesystem::path(plan.output).parent_path();
        if (!parent.empty() && !makeFolders(parent.string(), error)) return fail(error);
        VideoSettings settings;
        settings.output = plan.output;
        settings.videoPart = plan.output + ".frames.mp4";
        settings.soundPath = plan.output + ".sound.wav";
        settings.width = ffmpegScales ? plan.width : plan.outputWidth;
        settings.height = ffmpegScales ? plan.height : plan.outputHeight;
        settings.outputWidth = plan.outputWidth;
        settings.outputHeight = plan.outputHeight;
        settings.fps = plan.fps;
        settings.filter = plan.filter;
        wavPath = settings.soundPath;
        auto encoder = std::make_unique<VideoEncoder>();
        if (!encoder->open(settings, error)) return fail(error);
        sink = std::move(encoder);
    }
    WavWriter wav;
    if (!wav.open(wavPath.c_str(), WavFormat{static_cast<uint32_t>(sound.sampleRate()), sound.channels()}))
        return fail("cannot write " + wavPath);

    const int32_t rate = sound.sampleRate();
    const int64_t rangeFrames = framesBefore(plan.startMs, plan.endMs, plan.fps);
    const int64_t totalFrames =
        plan.withExit ? framesBefore(plan.startMs, plan.endMs + exitFadeMs, plan.fps) : rangeFrames;
    const int32_t soundEndMs = plan.withExit ? plan.endMs + exitFadeMs : plan.endMs;
    SoundOutput soundOut(sound, wav, samplesBefore(plan.startMs, rate));

    // The shell's draw before its loop, at the first frame's time.
    if (!soundOut.pullTo(samplesThrough(plan.startMs, rate), error)) return fail(error);
    recorder.drawFirst();

    const bool upscaleHere = !ffmpegScales && (plan.outputWidth != plan.width || plan.outputHeight != plan.height);
    Picture frame;
    ProgressBar progress(totalFrames, !plan.quiet);
    const auto loopStart = std::chrono::steady_clock::now();
    for (int64_t n = 0; n < totalFrames; ++n) {
        const int32_t t = frameTimeMs(n, plan.fps, plan.startMs);
        if (n == rangeFrames) {
            if (!soundOut.pullTo(samplesBefore(plan.endMs, rate), error)) return fail(error);
            sound.startExitFade();
        }
        if (!soundOut.pullTo(samplesThrough(t, rate), error)) return fail(error);
        const int32_t drawnAt = recorder.drawFrame(t);
        if (n < rangeFrames && drawnAt != t) {
            progress.finish();
            return fail("frame " + std::to_string(n) + " was drawn at " + timeText(drawnAt) +
                        " instead of its time " + timeText(t) + ": the soundtrack's position went astray");
        }
        recorder.readFrame(frame);
        const bool written =
            upscaleHere ? sink->write(upscaleNearest(frame, plan.outputWidth, plan.outputHeight), error)
                        : sink->write(frame, error);
        if (!written) {
            progress.finish();
            return fail(error);
        }
        progress.update(n + 1, t);
    }
    if (totalFrames == rangeFrames && plan.withExit) sound.startExitFade();
    if (!soundOut.pullTo(samplesBefore(soundEndMs, rate), error)) return fail(error);
    progress.finish();
    const int64_t soundFrames = wav.soundFrames();
    if (!wav.close()) return fail("cannot finish " + wavPath);
    if (!sink->finish(error)) return fail(error);
    const double loopSeconds = secondsSince(loopStart);
    if (plan.kind == OutputKind::video) std::remove(wavPath.c_str());
    // The exit's fade has been rendered with the frames; the scene goes now.
    recorder.destroy();

    std::printf("invite-capture: %lld frames of %dx%d at %d fps (%s to %s%s), %.3f s of sound, in %s\n",
                static_cast<long long>(totalFrames), plan.outputWidth, plan.outputHeight, plan.fps,
                timeText(plan.startMs).c_str(), timeText(plan.endMs).c_str(), plan.withExit ? " and the exit" : "",
                static_cast<double>(soundFrames) / rate, plan.output.c_str());
    std::printf("invite-capture: scene built in %.2f s; frames drawn, read and written in %.2f s: %.1f frames/s\n",
                buildSeconds, loopSeconds, loopSeconds > 0 ? static_cast<double>(totalFrames) / loopSeconds : 0.0);
    return 0;
}
