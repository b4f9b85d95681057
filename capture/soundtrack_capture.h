#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audio/fade_out.h"

namespace audio {
class MusicTrack;
}

namespace capture {

// The soundtrack file the scene plays, in the data folder.
constexpr const char* soundtrackFile = "data/data6.dat";

// The soundtrack rendered offline through the program's own audio engine, in
// step with the frames: before a frame is drawn the sound is pulled up to the
// frame's time, so that the play position that the scene's draw reads is that
// time. Owns the engine's offline run.
class SoundtrackCapture {
public:
    static constexpr int32_t rate = 44100;   // the program's output rate
    static constexpr uint16_t channels = 2;

    SoundtrackCapture() = default;
    ~SoundtrackCapture();
    SoundtrackCapture(const SoundtrackCapture&) = delete;
    SoundtrackCapture& operator=(const SoundtrackCapture&) = delete;

    // Before the scene is built: opens the program's engine offline, so that
    // the soundtrack the scene starts plays into memory, not to a device.
    bool open(std::string& error);
    // After: follows the scene's track; none, or one that did not start,
    // leaves the sound silent.
    void follow(const audio::MusicTrack* track);

    uint32_t channel() const { return channel_; }
    // One pass of the soundtrack in ms; -1 when there is none or it is not known.
    int32_t lengthMs() const { return lengthMs_; }
    // Sound frames pulled since time 0.
    int64_t pulled() const { return pulled_; }

    // Pulls sound until total sound frames have been pulled since time 0,
    // appending them (interleaved 16-bit stereo) to out.
    bool pullTo(int64_t total, std::vector<int16_t>& out, std::string& error);
    // The program's farewell on the track (the pitch slide and the fade, with
    // that timing), as its exit runs it; wait(ms) is called where the exit waits, and must
    // pull that much sound.
    void farewell(const audio::Farewell& timing, const std::function<void(uint32_t ms)>& wait);
    // Ends the engine's run (also done when destroyed).
    void close();

private:
    uint32_t channel_ = 0;
    int32_t lengthMs_ = -1;
    int64_t pulled_ = 0;
    bool open_ = false;
};

}  // namespace capture
