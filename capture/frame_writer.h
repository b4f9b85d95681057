#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "png/png_file.h"

namespace capture {

// Where the captured frames go, one RGBA picture (top row first) at a time,
// already at the output size.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual bool write(const png::Picture& frame, std::string& error) = 0;
    // After the last frame, with the soundtrack's WAV file complete.
    virtual bool finish(std::string& error) = 0;
};

// Numbered PNG files in a folder: frame_000000.png, frame_000001.png, ...
// The PNGs are compressed and written by threads of their own, so that the
// draw goes on meanwhile; a file is named by its frame's number, so the files
// are the same whichever thread writes them. A frame that fails to write
// leaves no file; the error comes back from a later write or from finish.
class PngFrameWriter : public FrameSink {
public:
    PngFrameWriter() = default;
    ~PngFrameWriter() override;
    PngFrameWriter(const PngFrameWriter&) = delete;
    PngFrameWriter& operator=(const PngFrameWriter&) = delete;

    // Makes the folder (and its parents) and removes the frames and the
    // soundtrack that an earlier capture left there, so that the folder holds
    // this capture alone. threads: how many PNGs are written at once.
    bool open(const std::string& folder, std::string& error, int threads = 2);
    bool write(const png::Picture& frame, std::string& error) override;
    // Waits until every frame handed in is written. After a failure the
    // frames stop before the first that failed: one written after it by
    // another thread (in the room its removal made) is taken away again,
    // so the folder never holds frames with a gap.
    bool finish(std::string& error) override;
    // Frames handed in so far.
    int64_t frames() const { return next_; }
    // After finish: the frames the folder holds, from the first on.
    int64_t framesKept();

    static std::string frameName(int64_t index);

private:
    struct Job {
        int64_t index;
        png::Picture frame;
    };
    void work();
    void stop();

    std::string folder_;
    int64_t next_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    size_t busy_ = 0;
    size_t maxQueued_ = 4;
    bool stopping_ = false;
    std::string error_;   // the first failure
    int64_t failedIndex_ = -1;   // the lowest frame that failed, -1 while none has
    std::vector<std::thread> threads_;
};

// Makes the folder and its missing parents and removes the frames and the
// soundtrack of an earlier capture from it.
bool prepareFrameFolder(const std::string& folder, std::string& error);

// Whether the folder holds frames or the soundtrack of a capture.
bool holdsCapture(const std::string& folder);

// Makes a folder and its missing parents.
bool makeFolders(const std::string& path, std::string& error);

// The name of the soundtrack file in a folder of frames.
constexpr const char* soundtrackFileName = "soundtrack.wav";

}  // namespace capture
