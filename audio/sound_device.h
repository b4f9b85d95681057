#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace audio {

// What the engine knows of the device's play-out, for measuring the clock.
struct DeviceTiming {
    double nowSeconds = 0.0;            // steady clock, when this was taken
    uint64_t framesHanded = 0;          // output frames the device has taken from the mixer
    double lastHandoverSeconds = 0.0;   // when it last took a block
    uint32_t lastBlockFrames = 0;
    uint32_t framesBeyondBlock = 0;     // what the driver holds besides that block
    double heardFrames = 0.0;           // output frames heard by now, as the clock takes them
    uint64_t serverReadings = 0;        // latencies the sound server has reported
};

// Seconds on a steady clock that starts with the program; every handover
// time and every "now" handed to a device is on it.
double nowSeconds();

// Called on the device's own thread (in a browser: the main thread, between
// frames) for the next block: write frames of interleaved 16-bit stereo. The
// device holds the lock it was opened with.
using DeviceFill = void (*)(void* user, int16_t* stereo, size_t frames);

// The system's sound output: 16-bit stereo at one rate, pulled block by
// block from the mixer on a thread of its own (in a browser, as the player
// asks), and the clock of what the listener hears. One implementation per system:
//   linux/sdl_sound_device.cpp: an SDL2 audio device (PulseAudio, PipeWire,
//     ALSA, the dummy driver) pulling through its callback; what is heard is
//     what was taken less what the driver holds ahead of the speaker, as the
//     sound server reports it (linux/output_latency.h) or, without one, as
//     many blocks as that driver is known to hold (an estimate, not a count).
//   win32/wasapi_sound_device.cpp: the default audio endpoint in shared
//     mode, its buffer refilled by a thread of ours; what is heard is the
//     endpoint's own clock (IAudioClock), which leaves out what the buffer
//     and the system still hold, nothing estimated. Where there are no
//     endpoints, win32/waveout_sound_device.cpp: winmm's waveOut with a ring
//     of blocks, heard by the driver's count of frames played.
//   web/web_sound_device.cpp: an AudioWorkletNode on the page's AudioContext
//     (web_sound.js, sound_worklet.js). There are no threads: the node asks
//     over its message port as its queue (2 s) drains, and the block is
//     mixed on the main thread in the message handler, which the browser runs
//     in a background tab too. What is heard is the node's own reports of the
//     frames it played, placed by the context's output timestamp
//     (worklet_clock.h): the latency to the speaker is the browser's own
//     figure, not an estimate. While the context is suspended (before the
//     page's start gesture) nothing plays and nothing is heard.
//
// Locking: the device takes the caller's lock around every fill and around
// its own bookkeeping of what it has taken, so heardFrames() and timing()
// are called with that lock held. stop() is called without it, since it
// waits for a fill under way to end.
class SoundDevice {
public:
    virtual ~SoundDevice() = default;

    // Starts pulling blocks (silence until a channel plays).
    virtual void start() = 0;
    // Stops pulling and closes the output; once it returns, fill is never
    // called again. Safe to call twice; the destructor calls it.
    virtual void stop() = 0;

    // Output frames the listener has heard by now (a steady-clock time):
    // the frames taken from the mixer minus those still on their way to the
    // speaker; never more than were taken.
    virtual double heardFrames(double now) const = 0;
    // The bookkeeping behind heardFrames, for measuring it.
    virtual DeviceTiming timing(double now) const = 0;

    // A device that queues far ahead of the speaker and can drop what it
    // has not played yet (the browser's): it drops every frame from the
    // returned one on (counted as framesHanded counts) and takes the next
    // block from there, so that a change of the sound (the farewell) is heard
    // soon and not behind its queue. noTakeBack when it cannot (the others).
    // Called with the lock held.
    static constexpr uint64_t noTakeBack = ~uint64_t{0};
    virtual uint64_t takeBack() { return noTakeBack; }
    // Mixes the device's start of a queue now, rather than when it asks, for
    // a caller that is about to hold the thread the device asks on (the
    // browser's first frame). Called without the lock.
    virtual void fillAhead() {}
};

// Opens the default output at rate frames per second, stereo, asking for
// blocks of about bufferFrames. It stays quiet until start(). Null when no
// output can be had.
std::unique_ptr<SoundDevice> openSoundDevice(uint32_t rate, uint32_t bufferFrames, std::mutex& lock, DeviceFill fill,
                                             void* user);

}  // namespace audio
