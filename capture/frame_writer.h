#pragma once

#include <cstdint>
#include <string>

#include "capture/png_file.h"

// Where the captured frames go, one RGBA picture (top row first) at a time,
// already at the output size.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual bool write(const Picture& frame, std::string& error) = 0;
    // After the last frame, with the soundtrack's WAV file complete.
    virtual bool finish(std::string& error) = 0;
};

// Numbered PNG files in a folder: frame_000000.png, frame_000001.png, ...
class PngFrameWriter : public FrameSink {
public:
    // Makes the folder (and its parents) and removes the frames and the
    // soundtrack that an earlier capture left there, so that the folder holds
    // this capture alone.
    bool open(const std::string& folder, std::string& error);
    bool write(const Picture& frame, std::string& error) override;
    bool finish(std::string& error) override;

    static std::string frameName(int64_t index);

private:
    std::string folder_;
    int64_t next_ = 0;
};

// Makes a folder and its missing parents.
bool makeFolders(const std::string& path, std::string& error);

// The name of the soundtrack file in a folder of frames.
constexpr const char* soundtrackFileName = "soundtrack.wav";
