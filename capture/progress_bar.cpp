/*
 * Turns frame counts into one line of text and limits how often it reaches standard error.
 * ProgressBar throttles by time on a terminal and by tenths elsewhere, and finish() ends the
 * redrawn line. SegmentProgress turns segments that finish out of order into a frame count and a
 * time that only moves forward.
 */
#include "capture/progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace capture {

namespace {

int64_t nowNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string formatProgress(int64_t done, int64_t total, int32_t timeMs, double elapsedSeconds, int barWidth)
{
    // A total of zero counts as complete, which avoids the division. The clamp keeps both append
    // counts non-negative: 270 of 600 at width 30 gives 0.45, so 13 '#' and 17 '.'.
    const double share = total > 0 ? std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0) : 1.0;
    const int filled = static_cast<int>(share * barWidth);
    std::string text = "[";
    text.append(static_cast<size_t>(filled), '#');
    text.append(static_cast<size_t>(barWidth - filled), '.');
    char tail[128];
    const double rate = elapsedSeconds > 0 ? static_cast<double>(done) / elapsedSeconds : 0.0;
    std::snprintf(tail, sizeof tail, "] %3d%%  %lld/%lld frames  %d.%03d s  %.1f frames/s",
                  static_cast<int>(share * 100), static_cast<long long>(done), static_cast<long long>(total),
                  timeMs / 1000, timeMs % 1000, rate);
    return text + tail;
}

ProgressBar::ProgressBar(int64_t total, bool enabled)
    : total_(total), enabled_(enabled), terminal_(isatty(STDERR_FILENO) != 0), startNs_(nowNs())
{
}

double ProgressBar::elapsed() const { return static_cast<double>(nowNs() - startNs_) * 1e-9; }

void ProgressBar::update(int64_t done, int32_t timeMs)
{
    if (!enabled_) return;
    const int64_t now = nowNs();
    if (terminal_) {
        // A tenth of a second between redraws keeps the terminal cheap.
        if (done < total_ && now - lastDrawNs_ < 100000000) return;
        lastDrawNs_ = now;
        std::fprintf(stderr, "\r%s", formatProgress(done, total_, timeMs, elapsed(), 30).c_str());
        drawn_ = true;
    } else {
        // Integer division: 270 of 600 gives 4. lastTenth_ starts at -1, so an update at 0 frames
        // prints too.
        const int64_t tenth = total_ > 0 ? done * 10 / total_ : 10;
        if (tenth == lastTenth_) return;
        lastTenth_ = tenth;
        std::fprintf(stderr, "%s\n", formatProgress(done, total_, timeMs, elapsed(), 30).c_str());
    }
    std::fflush(stderr);
}

void ProgressBar::finish()
{
    if (enabled_ && terminal_ && drawn_) std::fputc('\n', stderr);
}

// The segments are held by reference, so the caller's vector must outlive this object and keep its
// size.
SegmentProgress::SegmentProgress(const std::vector<Segment>& segments, int32_t startMs)
    : segments_(segments), finished_(segments.size(), false), startMs_(startMs)
{
}

void SegmentProgress::finished(size_t k)
{
    // A repeated index is dropped, or its frames would count twice.
    if (k >= finished_.size() || finished_[k]) return;
    finished_[k] = true;
    framesDone_ += segments_[k].frames;
    while (through_ < finished_.size() && finished_[through_]) ++through_;
}

int32_t SegmentProgress::doneThroughMs() const { return through_ == 0 ? startMs_ : segments_[through_ - 1].endMs; }

}  // namespace capture
