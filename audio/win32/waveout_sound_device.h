#pragma once

#include "audio/sound_device.h"

namespace audio {

// winmm's waveOut (waveout_sound_device.cpp): the output of systems that
// have no audio endpoints; as openSoundDevice, null when it cannot open.
std::unique_ptr<SoundDevice> openWaveOutSoundDevice(uint32_t rate, uint32_t bufferFrames, std::mutex& lock,
                                                    DeviceFill fill, void* user);

}  // namespace audio
