#pragma once

#include <cstdint>
#include <memory>

namespace audio {

// The heard position as the sound server accounts for it.
//
// A sound server (PulseAudio, or PipeWire's Pulse service) knows how long
// the sound it has taken from us waits before the speaker: its queue for our
// stream and the sink's own latency. That depth is the server's to choose,
// and it differs from what our device asked for. OutputLatency asks the
// server for it on a thread of its own, a few times a second, and turns each
// answer into the frame being heard at that moment; between answers the
// heard position advances with the clock at the output rate, and never past
// what the device has taken.
class OutputLatency {
public:
    using Clock = double (*)();   // steady seconds, the engine's time base

    // Starts asking when the output runs through a sound server we can ask
    // (the driver names SDL uses); null for drivers that play into none, and
    // when no server answers the result only ever says it does not know.
    static std::unique_ptr<OutputLatency> start(const char* driver, uint32_t rate, Clock clock);
    ~OutputLatency();
    OutputLatency(const OutputLatency&) = delete;
    OutputLatency& operator=(const OutputLatency&) = delete;

    // The device took a block at time at; framesHanded counts every frame
    // taken so far, that block included.
    void handedOver(double at, uint64_t framesHanded);
    // Output frames heard at now, with framesHanded taken by then; false
    // while the server has not answered often enough to tell.
    bool heardFrames(double now, uint64_t framesHanded, double& frames);

    // Answers the server has given, for tests and measurements.
    uint64_t readings() const;

    struct State;

private:
    explicit OutputLatency(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace audio
