#pragma once

#include <cstdint>
#include <string>
#include <vector>

class DemoScene;

// The scene's soundtrack rendered offline, in step with the frames: before a
// frame is drawn the sound is pulled up to the frame's time, so that the
// play position that the scene's draw reads is that time.
class SoundtrackCapture {
public:
    bool open(DemoScene& scene, std::string& error);

    int32_t sampleRate() const { return sampleRate_; }
    uint16_t channels() const { return channels_; }
    // One pass of the soundtrack in ms; -1 when it is not known.
    int32_t lengthMs() const { return lengthMs_; }
    // Sound frames pulled since time 0.
    int64_t pulled() const { return pulled_; }

    // Pulls sound until total sound frames have been pulled since time 0,
    // appending them (interleaved 16-bit samples) to out.
    bool pullTo(int64_t total, std::vector<int16_t>& out, std::string& error);
    // The exit's slides, starting at the sound frame pulled next.
    void startExitFade();

private:
    int32_t sampleRate_ = 44100;
    uint16_t channels_ = 2;
    int32_t lengthMs_ = -1;
    int64_t pulled_ = 0;
};
