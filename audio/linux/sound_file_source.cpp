// Sound files on Linux: WAV, FLAC, Ogg Vorbis, Opus, MP3 and the other
// containers the sound file library reads.
#include <sndfile.h>

#include <vector>

#include "audio/sound_source.h"
#include "audio/stream_source.h"

namespace audio {

namespace {

// Closes the sound file on every way out of openStreamSource().
struct SoundFile {
    SNDFILE* file = nullptr;
    ~SoundFile()
    {
        if (file) sf_close(file);
    }
};

constexpr sf_count_t decodeChunkFrames = 4096;

}  // namespace

std::unique_ptr<SoundSource> openStreamSource(const char* path, bool loop)
{
    if (!path) return nullptr;
    SF_INFO info{};
    SoundFile sound;
    sound.file = sf_open(path, SFM_READ, &info);
    if (!sound.file || info.channels < 1 || info.samplerate < 1) return nullptr;
    // Float files hold full scale as 1.0; scale them to the 16-bit range
    // instead of clipping everything above one step.
    sf_command(sound.file, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);

    const size_t channels = static_cast<size_t>(info.channels);
    std::vector<int16_t> stereo;
    if (info.frames > 0 && info.frames < (sf_count_t{1} << 32)) stereo.reserve(static_cast<size_t>(info.frames) * 2);
    std::vector<short> chunk(static_cast<size_t>(decodeChunkFrames) * channels);
    // Read to the end rather than trusting the header's frame count, which
    // some compressed formats only estimate.
    for (;;) {
        sf_count_t got = sf_readf_short(sound.file, chunk.data(), decodeChunkFrames);
        if (got <= 0) break;
        for (sf_count_t f = 0; f < got; ++f) {
            const short* frame = &chunk[static_cast<size_t>(f) * channels];
            // Mono goes to both sides; of more channels the front pair plays.
            stereo.push_back(frame[0]);
            stereo.push_back(channels > 1 ? frame[1] : frame[0]);
        }
    }
    return StreamSource::make(static_cast<uint32_t>(info.samplerate), std::move(stereo), loop);
}

}  // namespace audio
