// The browser's sound output, for now none: openSoundDevice gives null, so
// the soundtrack opens no channel and the demo runs on the timer clock, as
// the Windows program does without its soundtrack.
#include "audio/sound_device.h"

namespace audio {

std::unique_ptr<SoundDevice> openSoundDevice(uint32_t, uint32_t, std::mutex&, DeviceFill, void*) { return nullptr; }

}  // namespace audio
