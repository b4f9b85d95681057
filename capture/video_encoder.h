#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "capture/frame_writer.h"

namespace capture {

struct VideoSettings {
    std::string output;       // the .mp4 to make
    std::string videoPart;    // the picture track, made first
    std::string soundPath;    // the soundtrack's WAV, complete when the frames are; empty: no sound
    int32_t width = 512;      // of the frames handed in
    int32_t height = 256;
    int32_t fps = 60;
    int32_t outputWidth = 512;   // ffmpeg scales to this with its filter when it differs
    int32_t outputHeight = 256;
    std::string filter = "bicubic";
};

// ffmpeg's command lines: raw RGBA frames on standard input to an h.264
// picture track, then that track and the WAV into the MP4 with AAC sound.
std::vector<std::string> encodeArguments(const VideoSettings& settings);
std::vector<std::string> muxArguments(const VideoSettings& settings);
// ffmpeg's command line that joins h.264 segments listed in an ffmpeg concat
// file (their picture tracks copied as they are) and adds the WAV's sound as
// AAC (no sound when soundPath is empty); shortest ends the sound with the
// pictures.
std::vector<std::string> joinArguments(const std::string& list, const std::string& soundPath,
                                       const std::string& output, bool shortest);
// A line of an ffmpeg concat file naming that file.
std::string concatLine(const std::string& path);

// An MP4 made by ffmpeg: the frames go down a pipe into one ffmpeg process,
// and when they are done a second one adds the soundtrack. Owns the child
// process and the pipe's writing end.
class VideoEncoder : public FrameSink {
public:
    VideoEncoder() = default;
    ~VideoEncoder() override;
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    bool open(const VideoSettings& settings, std::string& error);
    bool write(const png::Picture& frame, std::string& error) override;
    bool finish(std::string& error) override;

private:
    bool endEncoder(std::string& error);

    VideoSettings settings_;
    pid_t child_ = -1;
    int pipe_ = -1;
};

// Starts a program with the arguments (argv[0] first) in a process group of
// its own; its standard input is the given descriptor (-1: /dev/null).
// Returns the child's id, or -1 with the reason in error.
pid_t startProgram(const std::vector<std::string>& arguments, int input, std::string& error);
// How long a child may go on after an interrupt before it is killed.
constexpr std::chrono::seconds programStopGrace{5};
// Waits for the child; true when it ended with status 0. An interrupt while
// it runs gives it programStopGrace to end, a second none; then it is killed.
bool waitProgram(pid_t child, const char* what, std::string& error);

}  // namespace capture
