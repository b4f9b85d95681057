// The sound output on Linux: an SDL2 audio device pulling blocks through
// its callback, with SDL's driver (PulseAudio, PipeWire, ALSA, ...) below.
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "audio/linux/output_latency.h"
#include "audio/sound_device.h"

namespace audio {

namespace {

// What the device has taken from the mixer, kept under the caller's lock.
struct Handover {
    uint64_t framesHanded = 0;
    double lastHandover = 0.0;
    uint32_t lastBlockFrames = 0;
};

// ---- Queued-ahead latency: how much of what SDL took is not heard yet ----

// How many blocks of the size it asks for each driver holds on top of the
// block being played, so the clock can count them as not yet heard, until
// (or unless) the sound server says how much it holds (output_latency.h). The
// dummy driver discards a block when it takes it and then waits as long as
// the block lasts; the ALSA driver keeps a ring of two periods full ahead of
// the block just mixed; the sound servers hold about one block more.
struct DriverQueue {
    const char* driver;
    uint32_t blocksBeyond;
};
constexpr DriverQueue driverQueues[] = {
    {"dummy", 0}, {"disk", 0}, {"alsa", 2}, {"pulseaudio", 1}, {"pipewire", 1}, {"jack", 1},
};
constexpr uint32_t unknownDriverBlocks = 1;

uint32_t blocksBeyondFor(const char* driver)
{
    if (!driver) return unknownDriverBlocks;
    for (const DriverQueue& q : driverQueues)
        if (std::strcmp(q.driver, driver) == 0) return q.blocksBeyond;
    return unknownDriverBlocks;
}

// Frames heard by now: the block handed over last, and what the driver holds
// beyond it, drain at the output rate from the moment of the handover.
double heardFramesAfter(const Handover& h, uint32_t blocksBeyond, uint32_t rate, double now)
{
    if (h.framesHanded == 0) return 0.0;
    const double queuedAtHandover = static_cast<double>(h.lastBlockFrames) * (1.0 + blocksBeyond);
    const double queued = std::max(0.0, queuedAtHandover - (now - h.lastHandover) * rate);
    return std::max(0.0, static_cast<double>(h.framesHanded) - queued);
}

// ---------------------------------------------------------------------------

class SdlSoundDevice final : public SoundDevice {
public:
    SdlSoundDevice(uint32_t rate, std::mutex& lock, DeviceFill fill, void* user)
        : rate_(rate), lock_(lock), fill_(fill), user_(user)
    {
    }
    ~SdlSoundDevice() override { stop(); }
    SdlSoundDevice(const SdlSoundDevice&) = delete;
    SdlSoundDevice& operator=(const SdlSoundDevice&) = delete;

    bool open(uint32_t bufferFrames)
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(rate_);
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = static_cast<Uint16>(std::clamp<uint32_t>(bufferFrames, 64, 32768));
        want.callback = &SdlSoundDevice::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts to what the hardware takes, and
        // the mixer always sees 16-bit stereo at the rate asked for.
        id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (id_ == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        blocksBeyond_ = blocksBeyondFor(SDL_GetCurrentAudioDriver());
        latency_ = OutputLatency::start(SDL_GetCurrentAudioDriver(), rate_, &nowSeconds);
        return true;
    }

    void start() override
    {
        // The device opens paused; from here on its thread calls back.
        if (id_ != 0) SDL_PauseAudioDevice(id_, 0);
    }

    void stop() override
    {
        if (id_ == 0) return;
        // Closing waits for the device thread, which may be waiting for the
        // lock: the caller does not hold it here.
        SDL_CloseAudioDevice(id_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        id_ = 0;
        latency_.reset();
    }

    double heardFrames(double now) const override
    {
        double heard = 0.0;
        if (latency_ && handover_.framesHanded > 0 && latency_->heardFrames(now, handover_.framesHanded, heard))
            return heard;
        return heardFramesAfter(handover_, blocksBeyond_, rate_, now);
    }

    DeviceTiming timing(double now) const override
    {
        DeviceTiming t;
        t.nowSeconds = now;
        t.heardFrames = heardFrames(now);
        t.framesHanded = handover_.framesHanded;
        t.lastHandoverSeconds = handover_.lastHandover;
        t.lastBlockFrames = handover_.lastBlockFrames;
        t.framesBeyondBlock = handover_.lastBlockFrames * blocksBeyond_;
        t.serverReadings = latency_ ? latency_->readings() : 0;
        return t;
    }

private:
    static void callback(void* self, Uint8* stream, int bytes)
    {
        static_cast<SdlSoundDevice*>(self)->pull(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(bytes) / 4);
    }

    void pull(int16_t* stereo, size_t frames)
    {
        // The device asks when it needs the block: that moment, not the end
        // of the mixing, is when the block starts its way to the speaker.
        const double handover = nowSeconds();
        std::lock_guard<std::mutex> guard(lock_);
        fill_(user_, stereo, frames);
        handover_.framesHanded += frames;
        handover_.lastHandover = handover;
        handover_.lastBlockFrames = static_cast<uint32_t>(frames);
        if (latency_) latency_->handedOver(handover, handover_.framesHanded);
    }

    uint32_t rate_;
    std::mutex& lock_;
    DeviceFill fill_;
    void* user_;
    SDL_AudioDeviceID id_ = 0;
    uint32_t blocksBeyond_ = 0;
    Handover handover_;
    std::unique_ptr<OutputLatency> latency_;
};

}  // namespace

std::unique_ptr<SoundDevice> openSoundDevice(uint32_t rate, uint32_t bufferFrames, std::mutex& lock, DeviceFill fill,
                                             void* user)
{
    auto device = std::make_unique<SdlSoundDevice>(rate, lock, fill, user);
    if (!device->open(bufferFrames)) return nullptr;
    return device;
}

}  // namespace audio
