// Sound files on Linux: WAV, FLAC, Ogg Vorbis, Opus, MP3 and the other
// containers the sound file library reads.
#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "audio/file_bytes.h"
#include "audio/sound_source.h"
#include "audio/stream_source.h"

namespace audio {

namespace {

// Closes the sound file on every way out of decodeStreamSource().
struct SoundFile {
    SNDFILE* file = nullptr;
    ~SoundFile()
    {
        if (file) sf_close(file);
    }
};

constexpr sf_count_t decodeChunkFrames = 4096;

// The file's bytes, read by the library as a file of its own.
struct MemoryFile {
    const unsigned char* bytes = nullptr;
    sf_count_t size = 0;
    sf_count_t at = 0;
};

sf_count_t memoryLength(void* user) { return static_cast<MemoryFile*>(user)->size; }

sf_count_t memorySeek(sf_count_t offset, int whence, void* user)
{
    auto* m = static_cast<MemoryFile*>(user);
    const sf_count_t from = whence == SEEK_CUR ? m->at : whence == SEEK_END ? m->size : 0;
    if ((offset < 0 && -offset > from) || (offset > 0 && offset > m->size - from)) return -1;
    m->at = from + offset;
    return m->at;
}

sf_count_t memoryRead(void* into, sf_count_t count, void* user)
{
    auto* m = static_cast<MemoryFile*>(user);
    const sf_count_t n = std::clamp<sf_count_t>(m->size - m->at, 0, std::max<sf_count_t>(count, 0));
    if (n > 0) std::memcpy(into, m->bytes + m->at, static_cast<size_t>(n));
    m->at += n;
    return n;
}

sf_count_t memoryWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t memoryTell(void* user) { return static_cast<MemoryFile*>(user)->at; }

}  // namespace

std::unique_ptr<SoundSource> decodeStreamSource(const unsigned char* bytes, size_t size, bool loop)
{
    if (!bytes || size == 0) return nullptr;
    SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    MemoryFile memory{bytes, static_cast<sf_count_t>(size), 0};
    SF_INFO info{};
    SoundFile sound;
    sound.file = sf_open_virtual(&io, SFM_READ, &info, &memory);
    if (!sound.file || info.channels < 1 || info.samplerate < 1) return nullptr;
    // Float files hold full scale as 1.0; scale them to the 16-bit range
    // instead of clipping everything above one step.
    sf_command(sound.file, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);

    const size_t channels = static_cast<size_t>(info.channels);
    // The header's frame count is only a claim: a few bytes can state
    // billions. It sizes the buffer only up to what the file can decode to.
    const uint64_t limit = decodedFrameLimit(size);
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

}  // namespace audio
