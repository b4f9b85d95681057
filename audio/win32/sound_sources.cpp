// The decoders of the Windows build. No tracker-module library is built for
// Windows, so the soundtrack ships rendered as an Ogg Vorbis stream; WAV
// files play as well.
#include "audio/sound_source.h"
#include "audio/stream_source.h"
#include "audio/vorbis_wav_reader.h"

namespace audio {

std::unique_ptr<SoundSource> openStreamSource(const char* path, bool loop)
{
    DecodedSound sound;
    if (!readVorbisOrWav(path, sound)) return nullptr;
    return StreamSource::make(sound.rate, std::move(sound.stereo), loop, sound.loopStart);
}

std::unique_ptr<SoundSource> openModuleSource(const char* path, const ModuleOptions& options)
{
    static_cast<void>(path);
    static_cast<void>(options);
    return nullptr;
}

}  // namespace audio
