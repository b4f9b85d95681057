// Sound files on Linux: WAV, FLAC, Ogg Vorbis, Opus, MP3 and the other
// containers the sound file library reads.
#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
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

uint64_t fileBytes(const char* path)
{
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<uint64_t>(bytes);
}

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
    // The header's frame count is only a claim: a few bytes can state
    // billions. It sizes the buffer only up to what the file can decode to.
    const uint64_t limit = decodedFrameLimit(fileBytes(path));
    std::vector<int16_t> stereo;
    if (info.frames > 0) stereo.reserve(static_cast<size_t>(std::min<uint64_t>(uint64_t(info.frames), limit)) * 2);
    std::vector<short> chunk(static_cast<size_t>(decodeChunkFrames) * channels);
    // Read to the end rather than trusting the header's frame count, which
    // some compressed formats only estimate.
    for (;;) {
        sf_count_t got = sf_readf_short(sound.file, chunk.data(), decodeChunkFrames);
        if (got <= 0) break;
        // More sound than any encoding packs into this many bytes: a file
        // made to exhaust memory, not a soundtrack.
        if (stereo.size() / 2 + static_cast<uint64_t>(got) > limit) return nullptr;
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
