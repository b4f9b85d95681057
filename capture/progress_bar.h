#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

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
