#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "capture/capture_options.h"

namespace capture {

// "[#########...........]  45%  270/600 frames  4.500 s  48.2 frames/s"
std::string formatProgress(int64_t done, int64_t total, int32_t timeMs, double elapsedSeconds, int barWidth);

// The capture's progress on standard error: one line redrawn in place on a
// terminal, a line at every tenth of the way otherwise (logs stay short).
class ProgressBar {
public:
    ProgressBar(int64_t total, bool enabled);
    void update(int64_t done, int32_t timeMs);
    void finish();

private:
    double elapsed() const;

    int64_t total_;
    bool enabled_;
    bool terminal_;
    int64_t startNs_;
    int64_t lastDrawNs_ = 0;
    int64_t lastTenth_ = -1;
    bool drawn_ = false;
};

// The progress of a capture drawn in segments that finish in any order: the
// frames of those finished, and the demo time up to which every frame is
// done (the end of the finished segments that follow each other from the
// first), so that the time shown never goes back.
class SegmentProgress {
public:
    SegmentProgress(const std::vector<Segment>& segments, int32_t startMs);
    void finished(size_t k);
    int64_t framesDone() const { return framesDone_; }
    int32_t doneThroughMs() const;

private:
    const std::vector<Segment>& segments_;
    std::vector<bool> finished_;
    int32_t startMs_;
    int64_t framesDone_ = 0;
    size_t through_ = 0;   // segments finished from the first on
};

}  // namespace capture
