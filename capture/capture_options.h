#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/fade_out.h"

namespace capture {

// What the command line asks for, as given. Sizes are in pixels, times in
// milliseconds of demo time; -1 or 0 marks a value that was not given.
struct CaptureOptions {
    std::string output;         // empty: a video when ffmpeg is installed, else a folder
    bool png = false;           // pictures and a WAV even when ffmpeg is there
    int32_t width = 512;        // the window size the scene is drawn at
    int32_t height = 256;
    int32_t fps = 60;
    int32_t startMs = 0;
    int32_t endMs = -1;         // -1: the soundtrack's end
    int32_t durationMs = -1;    // -1: not given (an alternative to endMs)
    int32_t scale = 0;          // 0: not given
    int32_t upscaleWidth = 0;   // 0: not given
    int32_t upscaleHeight = 0;
    std::string filter = "nearest";
    bool withExit = false;
    bool quiet = false;
    bool help = false;
    int32_t jobs = 0;           // 0: not given (as many as suit the machine)
    bool noSound = false;       // the frames alone
    bool soundOnly = false;     // the soundtrack's WAV alone
    bool overwrite = false;     // an earlier capture's frames in the folder are replaced

    bool operator==(const CaptureOptions&) const = default;
};

// Reads argv[1..argc-1] into options. On failure returns false with the
// message (without the program's name) in error.
bool parseCaptureOptions(int argc, const char* const* argv, CaptureOptions& options, std::string& error);

const char* captureUsage();

// The command line that gives those options back (without the program's
// name): every option that differs from its default, as
// parseCaptureOptions reads it. A parallel capture starts its workers so.
std::vector<std::string> captureArguments(const CaptureOptions& options);

enum class OutputKind { video, pictures, sound };

// Length of the range when neither the soundtrack nor the command line
// gives one.
constexpr int32_t fallbackEndMs = 70000;

// What the capture will do, every default settled.
struct CapturePlan {
    OutputKind kind = OutputKind::pictures;
    std::string output;
    int32_t width = 512;         // drawn at
    int32_t height = 256;
    int32_t outputWidth = 512;   // written at
    int32_t outputHeight = 256;
    std::string filter = "nearest";  // "nearest" is done here; others are ffmpeg's
    int32_t fps = 60;
    int32_t startMs = 0;
    int32_t endMs = fallbackEndMs;
    bool withExit = false;
    // The exit's slides (the program's own farewell): the capture goes on
    // drawing frames while they run.
    audio::Farewell farewell = audio::farewell;
    bool quiet = false;
    bool sound = true;           // the soundtrack is written (beside the frames, or alone)
    int32_t jobs = 1;            // worker processes, each drawing one segment of the range
};

// Where the plan's frames and sound end: the range's end, with the exit
// that much later, when both of its slides are over.
constexpr int32_t endWithExitMs(const CapturePlan& plan)
{
    return plan.endMs + (plan.withExit ? static_cast<int32_t>(audio::farewellMs(plan.farewell)) : 0);
}

// The default output of --sound-only.
constexpr const char* defaultSoundOutput = "soundtrack.wav";

// The soundtrack's length before the soundtrack is opened: a range that
// runs to the soundtrack's end is judged once its length is known.
constexpr int32_t soundtrackNotOpenedYet = -2;

// Settles the defaults: the output kind from the path (".mp4": a video) and
// from ffmpeg's presence, the end from the soundtrack's length in ms (-1 when
// there is none of known length, soundtrackNotOpenedYet before it is opened).
// Returns false with a message for what cannot be done.
bool makeCapturePlan(const CaptureOptions& options, bool haveFfmpeg, int32_t soundtrackMs, CapturePlan& plan,
                     std::string& error);

// Whether ffmpeg takes frames of that size: its image check wants
// (w + 128) * (h + 128) below 2^31 / 8.
bool ffmpegTakesSize(int32_t width, int32_t height);

// The default --jobs for a machine of that many cores (those this process
// may run on), and the rasteriser threads (LP_NUM_THREADS) for each worker.
int32_t defaultJobs(int32_t cores);
int32_t rasteriserThreads(int32_t cores, int32_t jobs);

// One worker's share of the range: frames [firstFrame, firstFrame + frames)
// of the whole capture, as a plain run from startMs to endMs (the last one
// with the exit when the capture has it).
struct Segment {
    int64_t firstFrame = 0;
    int64_t frames = 0;
    int32_t startMs = 0;
    int32_t endMs = 0;
    bool withExit = false;
};

// Splits the plan's frames into at most jobs segments of nearly equal length.
// Each segment starts on a frame whose time is a whole millisecond after the
// range's start (every third frame at 60 fps), so that a run from its start
// draws the very frames of the whole capture at the very times.
std::vector<Segment> splitRange(const CapturePlan& plan, int32_t jobs);

// Whether an executable of that name is in one of the colon-separated
// folders of path (as in PATH).
bool findProgram(const char* name, const char* path);

}  // namespace capture
