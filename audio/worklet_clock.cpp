#include "audio/worklet_clock.h"

#include <algorithm>
#include <cmath>

namespace audio {

double heardContextFrame(const ContextReading& r)
{
    const double rendered = r.currentTime * r.rate;
    double seconds = 0.0;
    if (r.outputPerformanceMs > 0.0) {
        // What the speaker plays at the timestamp's moment, carried to now
        // while the graph plays at all; the moment may lie a little after
        // now (the browser's estimate of when that frame will play).
        seconds = r.outputContextTime;
        if (r.running) seconds += (r.nowMs - r.outputPerformanceMs) / 1000.0;
    } else {
        // No timestamp yet: what was rendered, less what is held on the way.
        seconds = r.currentTime - r.baseLatency - r.outputLatency;
    }
    return std::clamp(seconds * r.rate, 0.0, std::max(0.0, rendered));
}

bool timestampIsRenderedTime(const ContextReading& r)
{
    // To the rounding of the sum: both are the engine's own doubles.
    constexpr double sameSeconds = 1e-7;
    return r.outputPerformanceMs > 0.0 && r.outputLatency > 0.0 && r.outputContextTime > 0.0 &&
           std::abs(r.currentTime - r.outputLatency - r.outputContextTime) < sameSeconds;
}

void OutputStamps::add(const ContextReading& r)
{
    // A suspended graph plays nothing: what it said before it stopped does
    // not carry on past the stop.
    if (!r.running) count_ = 0;
    if (!r.running || !(r.outputPerformanceMs > 0.0)) return;
    const bool rendered = timestampIsRenderedTime(r);
    if (rendered != rendered_) count_ = 0;
    rendered_ = rendered;
    const Stamp s = rendered ? Stamp{r.currentTime, r.nowMs} : Stamp{r.outputContextTime, r.outputPerformanceMs};
    const Stamp& last = stamps_[newest_];
    // The same timestamp read again says nothing new.
    if (count_ > 0 && last.performanceMs == s.performanceMs && last.contextTime == s.contextTime) return;
    // A graph time that went back (the context was made anew) starts over.
    if (count_ > 0 && s.contextTime < last.contextTime) count_ = 0;
    newest_ = (newest_ + 1) % capacity;
    stamps_[newest_] = s;
    count_ = std::min(count_ + 1, capacity);
}

ContextReading OutputStamps::steadiestRendered(const ContextReading& r) const
{
    const Stamp& newest = stamps_[newest_];
    const double newestAt = newest.contextTime;
    double sum = 0.0;
    size_t n = 0;
    for (size_t age = 0; age < count_; ++age) {
        const Stamp& s = stamps_[(newest_ + capacity - age) % capacity];
        if (newest.performanceMs - s.performanceMs > keptMs) break;
        const double carried = s.contextTime + (newest.performanceMs - s.performanceMs) / 1000.0;
        if (carried - newestAt > maxBehindBlockSeconds) continue;
        sum += carried;
        ++n;
    }
    ContextReading steady = r;
    // The speaker at the newest moment; heardContextFrame carries it on to
    // the reading's and keeps it behind what was rendered.
    steady.outputContextTime = sum / static_cast<double>(n) - r.outputLatency;
    steady.outputPerformanceMs = newest.performanceMs;
    return steady;
}

ContextReading OutputStamps::steadiest(const ContextReading& r) const
{
    if (count_ == 0 || !r.running) return r;
    if (rendered_) {
        // A reading the stamps do not know yet (not added): as it stands,
        // its latency taken off.
        if (!timestampIsRenderedTime(r)) return r;
        return steadiestRendered(r);
    }
    const Stamp& newest = stamps_[newest_];
    // The graph time each stamp puts at the newest one's moment: a stamp
    // that came late puts it earlier.
    double best = newest.contextTime;
    for (size_t age = 1; age < count_; ++age) {
        const Stamp& s = stamps_[(newest_ + capacity - age) % capacity];
        if (newest.performanceMs - s.performanceMs > keptMs) break;
        const double carried = s.contextTime + (newest.performanceMs - s.performanceMs) / 1000.0;
        // Far ahead of the newest: the graph stood still in between, which
        // no lateness explains.
        if (carried - newest.contextTime > maxLateSeconds) continue;
        best = std::max(best, carried);
    }
    ContextReading steady = r;
    steady.outputContextTime = best;
    steady.outputPerformanceMs = newest.performanceMs;
    return steady;
}

void PlayedFrames::report(double contextFrame, double ourFrames, bool starved)
{
    // Out of order or repeated reports say nothing new.
    if (count_ > 0 && contextFrame <= back(0).contextFrame) return;
    newest_ = (newest_ + 1) % capacity;
    marks_[newest_] = {contextFrame, ourFrames, starved};
    count_ = std::min(count_ + 1, capacity);
}

void PlayedFrames::clear() { count_ = 0; }

double PlayedFrames::heardAt(double contextFrame, double handed) const
{
    if (count_ == 0) return 0.0;
    double heard = 0.0;
    const Mark& newest = back(0);
    if (contextFrame >= newest.contextFrame) {
        // Past the last report: a player that had frames left went on
        // playing them; one that had run dry plays silence.
        heard = newest.ourFrames + (newest.starved ? 0.0 : contextFrame - newest.contextFrame);
    } else {
        size_t age = 1;
        while (age < count_ && back(age).contextFrame > contextFrame) ++age;
        if (age == count_) {
            // Before the oldest report kept: it played without gaps up to it.
            const Mark& oldest = back(count_ - 1);
            heard = oldest.ourFrames - (oldest.contextFrame - contextFrame);
        } else {
            // Between two reports: what of ours played in between played
            // without a gap, after any silence when the first found the queue
            // dry, else before any silence.
            const Mark& before = back(age);
            const Mark& after = back(age - 1);
            const double ours = after.ourFrames - before.ourFrames;
            const double into = before.starved ? contextFrame - (after.contextFrame - ours) : contextFrame - before.contextFrame;
            heard = before.ourFrames + std::clamp(into, 0.0, ours);
        }
    }
    return std::clamp(heard, 0.0, std::max(0.0, handed));
}

}  // namespace audio
