// Sound files of any content through the Windows build's decoder (Ogg Vorbis
// through stb_vorbis, and WAV), straight from the file's bytes. A file is
// either refused, leaving nothing, or decoded to a sound that fits what the
// file's size allows, the same each time; time and memory stay within what
// the size allows, so a slow or greedy input shows as libFuzzer's timeout or
// out-of-memory report.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "audio/stream_source.h"
#include "audio/vorbis_wav_reader.h"

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "vorbis/wav reader fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    audio::DecodedSound sound;
    sound.rate = 7;
    sound.stereo = {1, 2};
    sound.loopStart = 1;
    if (!audio::decodeVorbisOrWav(data, size, sound)) {
        if (sound.rate != 0 || !sound.stereo.empty() || sound.loopStart != 0) fail("a refused file left a sound");
        return 0;
    }
    const uint64_t frames = sound.stereo.size() / 2;
    if (sound.rate == 0) fail("rate 0");
    if (frames == 0 || sound.stereo.size() % 2 != 0) fail("no whole frames");
    if (frames > audio::decodedFrameLimit(size)) fail("more frames than the file may decode to");
    if (sound.loopStart >= frames) fail("the loop starts past the end");
    // Decoding again gives the same: nothing depends on memory left unset.
    audio::DecodedSound again;
    if (!audio::decodeVorbisOrWav(data, size, again)) fail("refused the second time");
    if (again.rate != sound.rate || again.loopStart != sound.loopStart || again.stereo != sound.stereo)
        fail("decoded differently the second time");
    return 0;
}
