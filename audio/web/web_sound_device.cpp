// The sound output in a browser: an AudioWorkletNode ("invite-sound",
// sound_worklet.js) on the page's AudioContext plays blocks that the mixer
// makes here, on the main thread, when the node asks for them over its
// message port (web_sound.js carries the messages). There are no threads:
// the mixer runs inside the message handler, which the browser keeps calling
// in a background tab too, where timers are throttled. The node keeps a
// two seconds of sound queued, so that nothing the main thread does (a frame's
// shader builds, a busy machine) is heard as a gap; a change of the sound
// (the farewell) takes back what the node has not played yet and is heard at
// once rather than behind that queue. The clock is what the
// node reports it has played, placed by the context's output timestamp
// (worklet_clock.h), so what is still queued ahead of the speaker, in the
// node or in the system, never counts as heard.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/sound_device.h"
#include "audio/worklet_clock.h"

// web_sound.js.
extern "C" {
int invite_sound_open(uint32_t rate, uint32_t blockFrames, uint32_t queueFrames, int16_t* (*fill)(void*, uint32_t),
                      void (*report)(void*, double, double, int), void* user);
void invite_sound_start(int node);
void invite_sound_close(int node);
// Sends frames of interleaved stereo from samples, unasked; drops every frame
// queued from our frame `from` on.
void invite_sound_push(int node, const int16_t* samples, uint32_t frames);
void invite_sound_cut(int node, double from);
// Writes the ContextReading fields, in their order, as doubles at out.
void invite_sound_read(int node, double nowOffsetMs, double* out);
}

namespace audio {

namespace {

// Blocks of 512 frames (11.6 ms at 44.1 kHz), and the node keeps 172 of
// them queued (2.0 s): the main thread may be held that long without a gap
// (the first draws of a scene build its shaders, and on one busy core with
// a software rasteriser the first frames after the gesture held it past a
// second). Longer holds make the node keep more (sound_worklet.js), up to 4 s.
constexpr uint32_t webBlockFrames = 512;
constexpr uint32_t queuedBlocks = 172;
// Mixed at the start, before the first frames hold the main thread (their
// shader builds take longer than half a second on a busy machine), and at
// the farewell: the whole queue.
constexpr uint32_t aheadFrames = webBlockFrames * queuedBlocks;
constexpr uint32_t firstAheadFrames = webBlockFrames * 8;
// What the node may still play of the old sound after a take-back: the
// message takes a while to reach it, and before the new blocks go the
// channels are put back (a seek, which skips straight to its frame but may
// first decode what the slices have not reached: tens of milliseconds on
// one busy core). 150 ms, so the farewell is heard
// within that and the output latency of Escape.
constexpr double takeBackMarginSeconds = 0.150;

class WebSoundDevice final : public SoundDevice {
public:
    WebSoundDevice(uint32_t rate, std::mutex& lock, DeviceFill fill, void* user)
        : rate_(rate), lock_(lock), fill_(fill), user_(user)
    {
    }
    ~WebSoundDevice() override { stop(); }
    WebSoundDevice(const WebSoundDevice&) = delete;
    WebSoundDevice& operator=(const WebSoundDevice&) = delete;

    bool open()
    {
        node_ = invite_sound_open(rate_, webBlockFrames, webBlockFrames * queuedBlocks, &WebSoundDevice::fillFor,
                                  &WebSoundDevice::reportFor, this);
        return node_ != 0;
    }

    void start() override
    {
        if (node_ != 0 && !started_) invite_sound_start(node_);
        started_ = node_ != 0;
    }

    void stop() override
    {
        if (node_ == 0) return;
        invite_sound_close(node_);
        node_ = 0;
        started_ = false;
    }

    double heardFrames(double now) const override
    {
        if (node_ == 0) return heard_;
        const ContextReading reading = read(now);
        stamps_.add(reading);
        const double heard =
            played_.heardAt(heardContextFrame(stamps_.steadiest(reading)), static_cast<double>(framesHanded_));
        // Readings of two clocks jitter: what has been heard stays heard.
        heard_ = std::max(heard_, heard);
        return heard_;
    }

    DeviceTiming timing(double now) const override
    {
        DeviceTiming t;
        t.nowSeconds = now;
        t.heardFrames = heardFrames(now);
        t.framesHanded = framesHanded_;
        t.lastHandoverSeconds = lastHandover_;
        t.lastBlockFrames = lastBlockFrames_;
        const double queued = static_cast<double>(framesHanded_) - t.heardFrames;
        t.framesBeyondBlock = static_cast<uint32_t>(std::max(0.0, queued - lastBlockFrames_));
        t.serverReadings = played_.reports();
        return t;
    }

    uint64_t takeBack() override
    {
        if (node_ == 0) return noTakeBack;
        // The node has put out what it last reported, and as much more since
        // as the context has rendered (the report may have waited for the
        // page's thread); beyond that and the margin it may drop what it has.
        double values[8] = {};
        invite_sound_read(node_, 0.0, values);
        const double since = std::max(0.0, values[2] * rate_ - lastReportContextFrame_);
        const double estimate = lastReportedPlayed_ + since + takeBackMarginSeconds * rate_;
        const uint64_t from = std::min(framesHanded_, static_cast<uint64_t>(std::ceil(estimate)));
        invite_sound_cut(node_, static_cast<double>(from));
        framesHanded_ = from;
        return from;
    }

    void fillAhead() override
    {
        if (node_ == 0) return;
        // A short first piece goes at once: after a take-back the node holds
        // only the margin, and mixing the whole queue takes longer on a busy core.
        for (const uint32_t frames : {firstAheadFrames, aheadFrames - firstAheadFrames}) {
            const int16_t* samples = fillFor(this, frames);
            if (samples != nullptr) invite_sound_push(node_, samples, frames);
        }
    }

private:
    ContextReading read(double now) const
    {
        // now is on nowSeconds()'s clock, which runs on the page's own.
        double values[8] = {};
        invite_sound_read(node_, (now - nowSeconds()) * 1000.0, values);
        ContextReading r;
        r.rate = values[0];
        r.running = values[1] != 0.0;
        r.currentTime = values[2];
        r.outputContextTime = values[3];
        r.outputPerformanceMs = values[4];
        r.nowMs = values[5];
        r.baseLatency = values[6];
        r.outputLatency = values[7];
        return r;
    }

    // The node asks for frames: mixed under the caller's lock into our
    // buffer, which web_sound.js copies out before anything else runs.
    static int16_t* fillFor(void* self, uint32_t frames)
    {
        auto* d = static_cast<WebSoundDevice*>(self);
        if (d->node_ == 0 || frames == 0) return nullptr;
        d->samples_.resize(size_t{frames} * 2);
        const double handover = nowSeconds();
        std::lock_guard<std::mutex> guard(d->lock_);
        d->fill_(d->user_, d->samples_.data(), frames);
        d->framesHanded_ += frames;
        d->lastHandover_ = handover;
        d->lastBlockFrames_ = frames;
        return d->samples_.data();
    }

    static void reportFor(void* self, double contextFrame, double ourFrames, int starved)
    {
        auto* d = static_cast<WebSoundDevice*>(self);
        std::lock_guard<std::mutex> guard(d->lock_);
        d->played_.report(contextFrame, ourFrames, starved != 0);
        d->lastReportedPlayed_ = ourFrames;
        d->lastReportContextFrame_ = contextFrame;
    }

    uint32_t rate_;
    std::mutex& lock_;
    DeviceFill fill_;
    void* user_;
    int node_ = 0;
    bool started_ = false;
    std::vector<int16_t> samples_;

    // Under the caller's lock.
    uint64_t framesHanded_ = 0;
    double lastHandover_ = 0.0;
    uint32_t lastBlockFrames_ = 0;
    PlayedFrames played_;
    double lastReportedPlayed_ = 0.0;
    double lastReportContextFrame_ = 0.0;
    mutable OutputStamps stamps_;
    mutable double heard_ = 0.0;
};

}  // namespace

std::unique_ptr<SoundDevice> openSoundDevice(uint32_t rate, uint32_t bufferFrames, std::mutex& lock, DeviceFill fill,
                                             void* user)
{
    // The node asks for its own block size: what the mixer is asked for
    // follows the queue the browser needs, not the desktop's buffer.
    static_cast<void>(bufferFrames);
    auto device = std::make_unique<WebSoundDevice>(rate, lock, fill, user);
    if (!device->open()) return nullptr;
    return device;
}

}  // namespace audio
