// The sound output on Windows: the default audio endpoint in shared mode,
// whose buffer a thread of ours refills whenever the system says there is
// room. The clock is the endpoint's own (its IAudioClock): the position of
// the sound the device plays now, so neither what waits in the buffer nor
// what the system holds on its way to the speaker counts as heard. waveOut
// counts what it has passed on, which on systems that lay it over these
// endpoints runs ahead of the speaker by the system's own buffering; it
// stands in only where the endpoints cannot be had (waveout_sound_device.cpp).
// COM is loaded when the output opens, so a system without it still starts.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <mmsystem.h>
#include <mmdeviceapi.h>
#include <audioclient.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>

#include "audio/sound_device.h"
#include "audio/win32/waveout_sound_device.h"

namespace audio {

namespace {

constexpr uint32_t bytesPerFrame = 4;
constexpr double hundredNsPerSecond = 1e7;
// The endpoint's buffer, in the engine's blocks: one playing, the rest
// filled behind it, so a late refill does not run the device dry. The clock
// is the device's, so the depth never moves it.
constexpr uint32_t bufferBlocks = 4;

// The few COM entry points the output needs, from ole32 loaded at run time.
struct Com {
    HMODULE module = nullptr;
    HRESULT(WINAPI* initialize)(LPVOID, DWORD) = nullptr;
    void(WINAPI* uninitialize)() = nullptr;
    HRESULT(WINAPI* createInstance)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*) = nullptr;

    template <class F>
    static bool find(HMODULE m, const char* name, F& f)
    {
        f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
        return f != nullptr;
    }
    bool load()
    {
        module = LoadLibraryA("ole32.dll");
        return module && find(module, "CoInitializeEx", initialize) && find(module, "CoUninitialize", uninitialize) &&
               find(module, "CoCreateInstance", createInstance);
    }
    ~Com()
    {
        if (module) FreeLibrary(module);
    }
};

template <class T>
void release(T*& p)
{
    if (p) p->Release();
    p = nullptr;
}

class WasapiSoundDevice final : public SoundDevice {
public:
    WasapiSoundDevice(uint32_t rate, uint32_t blockFrames, std::mutex& lock, DeviceFill fill, void* user)
        : rate_(rate), blockFrames_(blockFrames), lock_(lock), fill_(fill), user_(user)
    {
    }
    ~WasapiSoundDevice() override { stop(); }
    WasapiSoundDevice(const WasapiSoundDevice&) = delete;
    WasapiSoundDevice& operator=(const WasapiSoundDevice&) = delete;

    // The output is made, used and released on the device's own thread,
    // which COM ties it to; this waits until it is made or has failed.
    bool open()
    {
        if (!com_.load()) return false;
        wake_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (!wake_) return false;
        std::future<bool> result = opened_.get_future();
        thread_ = std::thread([this] { run(); });
        if (result.get()) return true;
        thread_.join();
        return false;
    }

    void start() override
    {
        started_ = true;
        if (wake_) SetEvent(wake_);
    }

    void stop() override
    {
        if (thread_.joinable()) {
            stopping_ = true;
            SetEvent(wake_);
            thread_.join();
        }
        if (wake_) {
            CloseHandle(wake_);
            wake_ = nullptr;
        }
    }

    double heardFrames(double now) const override
    {
        static_cast<void>(now);   // the device counts for itself
        if (!clock_) return static_cast<double>(heard_);
        UINT64 position = 0;
        if (FAILED(clock_->GetPosition(&position, nullptr))) return static_cast<double>(heard_);
        const uint64_t frames = static_cast<uint64_t>(static_cast<double>(position) * rate_ / clockFrequency_);
        heard_ = std::max(heard_, std::min<uint64_t>(frames, framesHanded_));
        return static_cast<double>(heard_);
    }

    DeviceTiming timing(double now) const override
    {
        DeviceTiming t;
        t.nowSeconds = now;
        t.heardFrames = heardFrames(now);
        t.framesHanded = framesHanded_;
        t.lastHandoverSeconds = lastHandover_;
        t.lastBlockFrames = framesHanded_ > 0 ? blockFrames_ : 0;
        const uint64_t queued = framesHanded_ - heard_;
        t.framesBeyondBlock = static_cast<uint32_t>(queued > t.lastBlockFrames ? queued - t.lastBlockFrames : 0);
        return t;
    }

private:
    bool make()
    {
        if (FAILED(com_.createInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                       reinterpret_cast<void**>(&enumerator_))))
            return false;
        if (FAILED(enumerator_->GetDefaultAudioEndpoint(eRender, eConsole, &endpoint_))) return false;
        if (FAILED(endpoint_->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&client_))))
            return false;
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 2;
        format.nSamplesPerSec = rate_;
        format.wBitsPerSample = 16;
        format.nBlockAlign = bytesPerFrame;
        format.nAvgBytesPerSec = rate_ * bytesPerFrame;
        const auto duration =
            static_cast<REFERENCE_TIME>(hundredNsPerSecond * bufferBlocks * blockFrames_ / static_cast<double>(rate_));
        // The system converts our rate and format to the device's where it
        // can; a system that cannot takes them only when the device has them.
        const DWORD convert = AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM | AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY;
        if (FAILED(client_->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK | convert, duration,
                                       0, &format, nullptr)) &&
            FAILED(client_->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK, duration, 0, &format,
                                       nullptr)))
            return false;
        ready_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (!ready_ || FAILED(client_->SetEventHandle(ready_))) return false;
        if (FAILED(client_->GetBufferSize(&bufferFrames_)) || bufferFrames_ < blockFrames_) return false;
        if (FAILED(client_->GetService(__uuidof(IAudioRenderClient), reinterpret_cast<void**>(&render_)))) return false;
        IAudioClock* clock = nullptr;
        if (FAILED(client_->GetService(__uuidof(IAudioClock), reinterpret_cast<void**>(&clock)))) return false;
        UINT64 frequency = 0;
        if (FAILED(clock->GetFrequency(&frequency)) || frequency == 0) {
            clock->Release();
            return false;
        }
        std::lock_guard<std::mutex> guard(lock_);
        clockFrequency_ = static_cast<double>(frequency);
        clock_ = clock;
        return true;
    }

    void unmake()
    {
        if (client_) client_->Stop();
        {
            std::lock_guard<std::mutex> guard(lock_);
            release(clock_);
        }
        release(render_);
        release(client_);
        release(endpoint_);
        release(enumerator_);
        if (ready_) CloseHandle(ready_);
        ready_ = nullptr;
    }

    // Fills whole blocks into the room the buffer has.
    void refill()
    {
        UINT32 padding = 0;
        if (FAILED(client_->GetCurrentPadding(&padding))) return;
        for (uint32_t room = bufferFrames_ - padding; room >= blockFrames_ && !stopping_; room -= blockFrames_) {
            BYTE* data = nullptr;
            if (FAILED(render_->GetBuffer(blockFrames_, &data))) return;
            {
                const double handover = nowSeconds();
                std::lock_guard<std::mutex> guard(lock_);
                fill_(user_, reinterpret_cast<int16_t*>(data), blockFrames_);
                framesHanded_ += blockFrames_;
                lastHandover_ = handover;
            }
            render_->ReleaseBuffer(blockFrames_, 0);
        }
    }

    void run()
    {
        const bool com = SUCCEEDED(com_.initialize(nullptr, COINIT_MULTITHREADED));
        const bool made = com && make();
        if (!made) unmake();
        opened_.set_value(made);
        if (made) {
            // A refill that waits behind the frame drawing would be heard as a gap.
            SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
            while (!started_ && !stopping_) WaitForSingleObject(wake_, INFINITE);
            if (!stopping_) {
                refill();
                client_->Start();
                const HANDLE events[2] = {ready_, wake_};
                while (!stopping_) {
                    WaitForMultipleObjects(2, events, FALSE, INFINITE);
                    if (!stopping_) refill();
                }
                // What is in the buffer is the end of what was mixed (at exit,
                // the end of the fade): let it play out, for no longer than
                // the buffer lasts and a little more.
                const DWORD bufferMs = static_cast<DWORD>(1000u * bufferFrames_ / rate_);
                const DWORD until = GetTickCount() + bufferMs + 100;
                UINT32 padding = 0;
                while (SUCCEEDED(client_->GetCurrentPadding(&padding)) && padding > 0 &&
                       static_cast<LONG>(until - GetTickCount()) > 0)
                    Sleep(1);
            }
            unmake();
        }
        if (com) com_.uninitialize();
    }

    uint32_t rate_;
    uint32_t blockFrames_;
    std::mutex& lock_;
    DeviceFill fill_;
    void* user_;

    Com com_;
    std::promise<bool> opened_;
    HANDLE wake_ = nullptr;    // start, stop
    HANDLE ready_ = nullptr;   // the device has room
    IMMDeviceEnumerator* enumerator_ = nullptr;
    IMMDevice* endpoint_ = nullptr;
    IAudioClient* client_ = nullptr;
    IAudioRenderClient* render_ = nullptr;
    UINT32 bufferFrames_ = 0;
    std::thread thread_;
    std::atomic<bool> started_{false};
    std::atomic<bool> stopping_{false};

    // Under the caller's lock.
    IAudioClock* clock_ = nullptr;
    double clockFrequency_ = 1.0;   // clock units per second
    uint64_t framesHanded_ = 0;
    double lastHandover_ = 0.0;
    mutable uint64_t heard_ = 0;
};

}  // namespace

std::unique_ptr<SoundDevice> openSoundDevice(uint32_t rate, uint32_t bufferFrames, std::mutex& lock, DeviceFill fill,
                                             void* user)
{
    const uint32_t blockFrames = std::clamp<uint32_t>(bufferFrames, 64, 32768);
    auto device = std::make_unique<WasapiSoundDevice>(rate, blockFrames, lock, fill, user);
    if (device->open()) return device;
    device.reset();
    return openWaveOutSoundDevice(rate, bufferFrames, lock, fill, user);
}

}  // namespace audio
