#pragma once

#include <cstdint>
#include <string>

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
};

// Reads argv[1..argc-1] into options. On failure returns false with the
// message (without the program's name) in error.
bool parseCaptureOptions(int argc, const char* const* argv, CaptureOptions& options, std::string& error);

const char* captureUsage();

enum class OutputKind { video, pictures };

// Length of the range when neither the soundtrack nor the command line
// gives one.
constexpr int32_t fallbackEndMs = 70000;

// The exit's slides: the pitch falls for 500 ms; after 300 ms the volume
// falls to silence in 200 ms. The capture goes on drawing frames meanwhile.
constexpr int32_t exitFadeMs = 500;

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
    bool quiet = false;
};

// Settles the defaults: the output kind from the path (".mp4": a video) and
// from ffmpeg's presence, the end from the soundtrack's length in ms (-1 when
// unknown). Returns false with a message for what cannot be done.
bool makeCapturePlan(const CaptureOptions& options, bool haveFfmpeg, int32_t soundtrackMs, CapturePlan& plan,
                     std::string& error);

// Whether an executable of that name is in one of the colon-separated
// folders of path (as in PATH).
bool findProgram(const char* name, const char* path);
