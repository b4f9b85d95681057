// The decoders of the browser build, as the Windows build's: the soundtrack
// ships rendered as Ogg Vorbis (the Windows build's data6.dat), decoded whole
// by our own reader; WAV files play as well. No module player is built.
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
