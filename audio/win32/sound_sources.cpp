// The decoders of the Windows build. No tracker-module library is built for
// Windows, so the soundtrack ships rendered as an Ogg Vorbis stream; WAV
// files play as well. The browser build uses them too.
#include <new>

#include "audio/file_bytes.h"
#include "audio/sound_source.h"
#include "audio/stream_source.h"
#include "audio/vorbis_wav_reader.h"

namespace audio {

std::unique_ptr<SoundSource> decodeStreamSource(const unsigned char* bytes, size_t size, bool loop)
{
#ifdef __EMSCRIPTEN__
    // A page has no thread to decode on: the soundtrack is decoded as it
    // plays, and ahead of it between the page's frames (shell/web/main.cpp),
    // so that the start card does not wait for the whole of it.
    if (std::unique_ptr<SoundSource> stepped = openVorbisAsItPlays(bytes, size, loop)) return stepped;
#endif
    DecodedSound sound;
    if (!decodeVorbisOrWav(bytes, size, sound)) return nullptr;
    return StreamSource::make(sound.rate, std::move(sound.stereo), loop, sound.loopStart);
}

std::unique_ptr<SoundSource> decodeModuleSource(const unsigned char* bytes, size_t size, const ModuleOptions& options)
{
    static_cast<void>(bytes);
    static_cast<void>(size);
    static_cast<void>(options);
    return nullptr;
}

std::unique_ptr<SoundSource> openStreamSource(const char* path, bool loop)
{
    base::DataFileBytes bytes;
    if (readSoundFile(path, bytes) != base::DataFileProblem::none) return nullptr;
    try {
        return decodeStreamSource(bytes.begin(), bytes.size, loop);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<SoundSource> openModuleSource(const char* path, const ModuleOptions& options)
{
    static_cast<void>(path);
    static_cast<void>(options);
    return nullptr;
}

}  // namespace audio
