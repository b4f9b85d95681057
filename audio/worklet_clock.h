#pragma once

#include <cstddef>
#include <cstdint>

namespace audio {

// The clock of a sound output that plays our blocks inside a rendering graph
// with a clock of its own (the browser's audio worklet, web/): the graph
// renders ahead of the speaker, and its player now and then says how many of
// our frames it had put out by which of its frames. What the listener hears
// now follows from which of the graph's frames is at the speaker now.
// Plain arithmetic, apart from the browser, so it is tested natively.

// One moment's reading of the graph's clocks. Times in seconds on the
// graph's clock, moments in milliseconds on the page's clock.
struct ContextReading {
    double rate = 0.0;                  // graph frames per second
    bool running = false;               // false: suspended or closed, nothing is played
    double currentTime = 0.0;           // how far the graph has rendered
    double outputContextTime = 0.0;     // the output timestamp: the graph time at the speaker ...
    double outputPerformanceMs = 0.0;   // ... at this moment (0: none yet)
    double nowMs = 0.0;                 // the moment wanted
    double baseLatency = 0.0;           // what the graph holds beyond currentTime (0: unknown)
    double outputLatency = 0.0;         // what the system holds beyond that (0: unknown)
};

// The graph frame at the speaker at nowMs: the output timestamp carried on to
// that moment while the graph runs, else what was rendered less the stated
// latencies; never ahead of what was rendered, never below 0.
double heardContextFrame(const ContextReading& reading);

// Whether the reading's output timestamp is only what was rendered moved back
// by the output latency on both clocks (currentTime less outputLatency, at
// the moment less outputLatency): carried on to its moment it says what
// was rendered, not what is heard. One engine gives that; measured at a sink,
// its sound comes the output latency after the time it says.
bool timestampIsRenderedTime(const ContextReading& reading);

// The output timestamps of the last second, for their steadiest reading. A
// timestamp pairs a graph time at the speaker with the moment the system
// took it, and that moment comes late by however long the system was kept
// from taking it: late readings put the speaker behind. The earliest
// reading of the last second, carried on at one second per second, is the
// one that came in time (a graph that stood still in between, suspended
// or starved by the system, is not carried on).
//
// A timestamp that is only the rendered time (timestampIsRenderedTime) is
// kept as that: the rendered time at the reading's own moment. That time
// moves in the system's blocks (steps of 9 to 20 ms), each rendered as the
// system asks for it, so what it holds ahead of the speaker swings by a
// block; the mean of the last second's readings, carried on, stands ahead
// of the speaker by what it holds on average, and the output latency the
// engine states is one reading of that. Measured at a sink, the speaker
// stands within 4.5 ms of the mean less that latency, steadily over a run.
class OutputStamps {
public:
    // The timestamp of reading (outputContextTime at outputPerformanceMs).
    void add(const ContextReading& reading);
    // The reading with its timestamp replaced by the steadiest one, carried on
    // to its own moment; as it stands when there is none.
    ContextReading steadiest(const ContextReading& reading) const;

private:
    struct Stamp {
        double contextTime;
        double performanceMs;
    };
    ContextReading steadiestRendered(const ContextReading& reading) const;

    static constexpr double keptMs = 1000.0;
    // Later than this a timestamp is not late: the graph stood still.
    static constexpr double maxLateSeconds = 0.02;
    // Rendered times this much ahead of the newest, carried on, are not a
    // block's lateness: the graph stood still in between.
    static constexpr double maxBehindBlockSeconds = 0.03;
    static constexpr size_t capacity = 512;
    Stamp stamps_[capacity]{};
    size_t count_ = 0;
    size_t newest_ = 0;
    bool rendered_ = false;   // the stamps kept are rendered times
};

// Which of our frames the player had put out by which graph frame, and from
// that which of our frames is heard at a graph frame. The player reports at
// the end of a rendered quantum: the graph frame just past it, our frames put
// out by then, and whether its queue had run dry (what follows is silence
// until the next block arrives). It reports at least when it runs dry and
// when it plays again, so between two reports our frames came without a gap:
// first, then any silence, or after the silence when the earlier report
// found the queue dry.
class PlayedFrames {
public:
    void report(double contextFrame, double ourFrames, bool starved);
    void clear();

    // Our frames heard when the speaker is at contextFrame, given that handed
    // were all the player was ever given: never more, never below 0.
    double heardAt(double contextFrame, double handed) const;

    size_t reports() const { return count_; }

private:
    struct Mark {
        double contextFrame;
        double ourFrames;
        bool starved;
    };
    const Mark& back(size_t age) const { return marks_[(newest_ + capacity - age) % capacity]; }

    // Reports come every few milliseconds; this many reach back further than
    // any output latency.
    static constexpr size_t capacity = 256;
    Mark marks_[capacity]{};
    size_t count_ = 0;
    size_t newest_ = 0;
};

}  // namespace audio
