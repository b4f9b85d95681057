#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/sound_device.h"
#include "audio/sound_source.h"

namespace audio {

// A byte length or position that is not known, or a failed query (all bits set).
constexpr uint64_t noPosition = ~uint64_t{0};

// Every channel plays as 16-bit stereo at its own rate: one frame is four
// bytes, and byte positions count frames of the decoded sound.
constexpr uint64_t bytesPerFrame = 4;

// Channel creation flags.
namespace flag {
constexpr uint32_t loop = 0x1;         // wrap to the start at the end
constexpr uint32_t rampVolume = 0x2;   // modules: soften volume changes inside the song
constexpr uint32_t prescan = 0x4;      // modules: measure the length up front
}  // namespace flag

enum class Output {
    device,    // the default sound device, in real time
    offline,   // no device: the caller pulls frames with render()
};

enum class Attribute {
    frequency,   // playback rate in Hz; starts at the channel's own rate
    volume,      // 0 .. 1
};

enum class AudioError {
    none,
    noDevice,             // no sound output could be opened
    alreadyInitialised,   // init on a running engine
    notInitialised,
    cannotOpen,           // missing, unreadable or not a sound of this kind
    notUrl,               // an internet stream asked for something that is not http or https
    noNetwork,            // internet streams are not supported
    badChannel,
    badValue,
};

struct Channel;

// Our audio engine: sound files decoded whole, tracker modules rendered on
// demand, mixed with per-frame slides of playback rate and volume into the
// sound device at one output rate (or, offline, into the caller's memory).
//
// The play position is what the listener hears now: the frames handed to
// the device minus the frames still queued ahead of the speaker. A position
// that ran ahead by the device buffer would make every cut early.
//
// All operations may be called from one thread while the device plays on
// its own; they report failure by their results and lastError().
class AudioEngine {
public:
    static constexpr uint32_t defaultBufferFrames = 1024;

    AudioEngine();
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // Opens the output at rate frames per second. A device output starts
    // playing (silence) at once; fails when no device can be had. Fails on a
    // running engine, which is kept as it is.
    bool init(Output output, uint32_t rate, uint32_t bufferFrames = defaultBufferFrames);
    // Stops the output and frees every channel. Safe to call twice.
    void shutdown();
    bool isInitialised() const;
    bool isOffline() const;
    uint32_t outputRate() const;

    // Channel creation; 0 on failure. Channels start stopped.
    uint32_t openFileStream(const char* path, uint32_t flags);
    uint32_t openUrlStream(const char* url, uint32_t flags);
    // rate 0: the output rate.
    uint32_t loadModule(const char* path, uint32_t flags, uint32_t rate);
    // A channel for a sound opened beforehand, on any thread, as the two
    // above open theirs (a module then renders at the output rate); flags
    // as theirs. 0 when the engine is not running or there is no source.
    uint32_t addSource(std::unique_ptr<SoundSource> source, uint32_t flags);

    // Starts or resumes the channel; restart rewinds it first.
    bool play(uint32_t channel, bool restart);
    bool isPlaying(uint32_t channel) const;

    // Bytes of one pass of the decoded sound; noPosition when unknown.
    uint64_t lengthBytes(uint32_t channel) const;
    // How much of an internet stream has arrived; noPosition for local files.
    uint64_t downloadPosition(uint32_t channel) const;
    // The byte position in the decoded sound that is being heard now;
    // wraps to the start on a looping channel. noPosition on failure.
    uint64_t positionBytes(uint32_t channel) const;
    // The byte position in the decoded sound that playing the channel from
    // its start for playedBytes reaches (a looping channel goes round), as
    // positionBytes reads it after setPositionBytes(playedBytes), without
    // moving or reading the sound. noPosition for a bad channel or position.
    uint64_t soundPositionBytes(uint32_t channel, uint64_t playedBytes) const;
    // At the channel's own rate; negative for a bad channel or position.
    double bytesToSeconds(uint32_t channel, uint64_t bytes) const;

    // Moves an attribute linearly from its current value to value over ms
    // milliseconds of output. A volume of -1 fades to silence, then stops
    // the channel. A new slide of an attribute replaces the running one.
    // With afterMs, the slide starts that many milliseconds of output from
    // now, from the value the attribute has then: timed in sound, as an
    // offline render that waits afterMs and then slides has it.
    bool slideAttribute(uint32_t channel, Attribute attribute, float value, uint32_t ms, uint32_t afterMs = 0);
    // Moves the channel to a byte position of its decoded sound, as though
    // it had played there at its own rate (a looping channel goes round);
    // the position heard reads it until newer frames are heard.
    bool setPositionBytes(uint32_t channel, uint64_t bytes);
    // Output the device has queued and not yet played is taken back where it
    // can be (the browser's deep queue): the channels stand again where they
    // stood at the first frame dropped, and what is mixed next is heard next.
    // Only while no channel slides or plays off its own rate; false when
    // nothing was taken back.
    bool takeBackQueued();
    // Has the device mix its start of a queue now (see SoundDevice::fillAhead).
    void fillAhead();
    // For a channel whose sound is decoded as it plays: up to frames more
    // of it decoded now, ahead of what the mixer has read (which decodes
    // what it needs itself); false once it is whole, or for a bad channel.
    bool decodeAhead(uint32_t channel, size_t frames);
    // True while any slide of the channel runs or its end is not yet heard.
    bool isSliding(uint32_t channel) const;
    // The value the mixer uses now; negative for a bad channel.
    double attribute(uint32_t channel, Attribute attribute) const;

    // Offline output only: mixes the next frames into interleaved stereo,
    // advancing every channel and slide by exactly that much sound. Returns
    // the frames written (0 unless offline).
    size_t render(float* stereo, size_t frames);
    size_t render(int16_t* stereo, size_t frames);

    AudioError lastError() const;
    DeviceTiming deviceTiming() const;

private:
    Channel* find(uint32_t handle) const;
    uint32_t addChannel(std::unique_ptr<Channel> channel);
    bool fail(AudioError error) const;
    bool readyRate(uint32_t& rate) const;
    void mixBlock(float* stereo, size_t frames);
    double heardFrames(double nowSeconds) const;
    double heardPosition(const Channel& channel) const;
    void fillDevice(int16_t* stereo, size_t frames);
    static void deviceFill(void* engine, int16_t* stereo, size_t frames);

    mutable std::mutex mutex_;
    mutable AudioError error_ = AudioError::none;
    bool initialised_ = false;
    Output output_ = Output::offline;
    uint32_t rate_ = 0;
    uint64_t framesMixed_ = 0;   // output frames mixed since init
    std::vector<std::unique_ptr<Channel>> channels_;
    uint32_t nextHandle_ = 1;
    std::vector<float> scratch_;
    std::unique_ptr<SoundDevice> device_;   // null offline
};

// The program's one engine, the one the soundtrack plays through.
AudioEngine& engine();

}  // namespace audio
