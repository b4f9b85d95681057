// The older of the two sound outputs on Windows (for systems without the
// audio endpoints of wasapi_sound_device.cpp): winmm's waveOut with a ring of
// blocks that a thread of ours refills as the driver hands them back. The
// clock is the driver's own count of frames played (waveOutGetPosition), so
// what is queued in our ring never counts as heard. Where waveOut is itself
// laid over a newer output that buffers on its own, the count is what it has
// passed on, not what has been heard: that delay is not seen here.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "audio/sound_device.h"
#include "audio/win32/waveout_sound_device.h"

namespace audio {

namespace {

// Blocks in the ring: one playing, the rest queued behind it, so a late
// refill does not run the driver dry. Eight blocks of the engine's 1024
// frames hold 186 ms; the clock is the driver's count of what it has played,
// so the depth of the queue never moves it.
constexpr size_t blockCount = 8;
constexpr uint32_t bytesPerFrame = 4;

class WaveOutSoundDevice final : public SoundDevice {
public:
    WaveOutSoundDevice(uint32_t rate, uint32_t blockFrames, std::mutex& lock, DeviceFill fill, void* user)
        : rate_(rate), blockFrames_(blockFrames), lock_(lock), fill_(fill), user_(user)
    {
    }
    ~WaveOutSoundDevice() override { stop(); }
    WaveOutSoundDevice(const WaveOutSoundDevice&) = delete;
    WaveOutSoundDevice& operator=(const WaveOutSoundDevice&) = delete;

    bool open()
    {
        event_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (!event_) return false;
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 2;
        format.nSamplesPerSec = rate_;
        format.wBitsPerSample = 16;
        format.nBlockAlign = bytesPerFrame;
        format.nAvgBytesPerSec = rate_ * bytesPerFrame;
        // The driver signals the event whenever it is done with a block.
        if (waveOutOpen(&out_, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(event_), 0, CALLBACK_EVENT) !=
            MMSYSERR_NOERROR) {
            out_ = nullptr;
            CloseHandle(event_);
            event_ = nullptr;
            return false;
        }
        samples_.assign(blockCount * blockFrames_ * 2, 0);
        for (size_t i = 0; i < blockCount; ++i) {
            WAVEHDR& h = headers_[i];
            h = WAVEHDR{};
            h.lpData = reinterpret_cast<LPSTR>(&samples_[i * blockFrames_ * 2]);
            h.dwBufferLength = blockFrames_ * bytesPerFrame;
            waveOutPrepareHeader(out_, &h, sizeof h);
        }
        return true;
    }

    void start() override
    {
        if (!out_ || thread_.joinable()) return;
        stopping_ = false;
        thread_ = std::thread([this] { run(); });
    }

    void stop() override
    {
        if (thread_.joinable()) {
            stopping_ = true;
            SetEvent(event_);
            thread_.join();
        }
        if (out_) {
            // What is queued is the end of what was mixed (at exit, the end
            // of the fade): let it play out before the rest is cut, for no
            // longer than the queue lasts and a little more.
            const DWORD queueMs = static_cast<DWORD>(1000u * blockCount * blockFrames_ / rate_);
            const DWORD until = GetTickCount() + queueMs + 100;
            while (!allBlocksDone() && static_cast<LONG>(until - GetTickCount()) > 0) Sleep(1);
            // Reset hands every queued block back, so all can be unprepared.
            waveOutReset(out_);
            for (WAVEHDR& h : headers_) waveOutUnprepareHeader(out_, &h, sizeof h);
            waveOutClose(out_);
            out_ = nullptr;
        }
        if (event_) {
            CloseHandle(event_);
            event_ = nullptr;
        }
    }

    double heardFrames(double now) const override
    {
        static_cast<void>(now);   // the driver counts for itself
        if (!out_) return 0.0;
        MMTIME t{};
        t.wType = TIME_SAMPLES;
        if (waveOutGetPosition(out_, &t, sizeof t) != MMSYSERR_NOERROR) return static_cast<double>(played_);
        // A driver that cannot count samples may answer in bytes instead.
        const uint32_t count = t.wType == TIME_BYTES ? t.u.cb / bytesPerFrame : t.u.sample;
        // The count is 32 bits wide: carry its wraps into the high half.
        uint64_t played = (played_ & ~uint64_t{0xFFFFFFFF}) | count;
        if (played < played_) played += uint64_t{1} << 32;
        played_ = std::min<uint64_t>(played, framesHanded_);
        return static_cast<double>(played_);
    }

    DeviceTiming timing(double now) const override
    {
        DeviceTiming t;
        t.nowSeconds = now;
        t.heardFrames = heardFrames(now);
        t.framesHanded = framesHanded_;
        t.lastHandoverSeconds = lastHandover_;
        t.lastBlockFrames = framesHanded_ > 0 ? blockFrames_ : 0;
        // Taken but not played yet, besides the block taken last.
        const uint64_t queued = framesHanded_ - played_;
        t.framesBeyondBlock = static_cast<uint32_t>(queued > t.lastBlockFrames ? queued - t.lastBlockFrames : 0);
        return t;
    }

private:
    bool allBlocksDone() const
    {
        for (const WAVEHDR& h : headers_)
            if ((h.dwFlags & WHDR_PREPARED) && (h.dwFlags & WHDR_INQUEUE)) return false;
        return true;
    }

    // Mixes the next block into header i and queues it behind the others.
    void refill(WAVEHDR& h)
    {
        {
            const double handover = nowSeconds();
            std::lock_guard<std::mutex> guard(lock_);
            fill_(user_, reinterpret_cast<int16_t*>(h.lpData), blockFrames_);
            framesHanded_ += blockFrames_;
            lastHandover_ = handover;
        }
        h.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
        waveOutWrite(out_, &h, sizeof h);
    }

    void run()
    {
        // A refill that waits behind the frame drawing would be heard as a gap.
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
        for (WAVEHDR& h : headers_) refill(h);
        while (!stopping_) {
            WaitForSingleObject(event_, INFINITE);
            if (stopping_) break;
            // The event says that at least one block is back; refill every
            // one that is, in ring order so the queue keeps its order.
            for (size_t n = 0; n < blockCount && !stopping_; ++n) {
                WAVEHDR& h = headers_[next_];
                if (!(h.dwFlags & WHDR_DONE)) break;
                refill(h);
                next_ = (next_ + 1) % blockCount;
            }
        }
    }

    uint32_t rate_;
    uint32_t blockFrames_;
    std::mutex& lock_;
    DeviceFill fill_;
    void* user_;

    HWAVEOUT out_ = nullptr;
    HANDLE event_ = nullptr;
    std::vector<int16_t> samples_;
    WAVEHDR headers_[blockCount]{};
    size_t next_ = 0;   // the block the driver hands back next
    std::thread thread_;
    std::atomic<bool> stopping_{false};

    // Under the caller's lock.
    uint64_t framesHanded_ = 0;
    double lastHandover_ = 0.0;
    mutable uint64_t played_ = 0;   // the driver's count, unwrapped
};

}  // namespace

std::unique_ptr<SoundDevice> openWaveOutSoundDevice(uint32_t rate, uint32_t bufferFrames, std::mutex& lock,
                                                    DeviceFill fill, void* user)
{
    const uint32_t blockFrames = std::clamp<uint32_t>(bufferFrames, 64, 32768);
    auto device = std::make_unique<WaveOutSoundDevice>(rate, blockFrames, lock, fill, user);
    if (!device->open()) return nullptr;
    return device;
}

}  // namespace audio
