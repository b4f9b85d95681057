#include "audio/vorbis_wav_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include "audio/file_bytes.h"
#include "audio/stream_source.h"

namespace audio {

namespace {

// A sound longer than this (about 13.5 hours of 44.1 kHz stereo) is refused
// rather than decoded into memory.
constexpr uint64_t maxFrames = uint64_t{1} << 31;
constexpr int vorbisChunkFrames = 4096;

bool startsWith(const unsigned char* bytes, size_t size, const char* tag)
{
    const size_t n = std::strlen(tag);
    return size >= n && std::memcmp(bytes, tag, n) == 0;
}

uint32_t le16(const unsigned char* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }
uint32_t le32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

int16_t fromFloat(double x)
{
    if (!(x == x)) return 0;   // NaN
    x = std::clamp(x, -1.0, 1.0);
    return static_cast<int16_t>(std::lrint(x * 32767.0));
}

// The frame a LOOPSTART=<frame> comment names (the key in any case), or 0.
uint64_t loopStartComment(stb_vorbis* v)
{
    const stb_vorbis_comment c = stb_vorbis_get_comment(v);
    static const char key[] = "loopstart=";
    for (int i = 0; i < c.comment_list_length; ++i) {
        const char* text = c.comment_list[i];
        if (!text) continue;
        size_t k = 0;
        for (; key[k] && text[k]; ++k) {
            char ch = text[k];
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
            if (ch != key[k]) break;
        }
        if (key[k]) continue;
        uint64_t frame = 0;
        const char* digit = text + k;
        if (!*digit) return 0;
        for (; *digit; ++digit) {
            if (*digit < '0' || *digit > '9' || frame > maxFrames) return 0;
            frame = frame * 10 + static_cast<uint64_t>(*digit - '0');
        }
        return frame;
    }
    return 0;
}

// Closes the decoder on every way out.
struct VorbisHandle {
    stb_vorbis* v = nullptr;
    ~VorbisHandle()
    {
        if (v) stb_vorbis_close(v);
    }
};

bool decodeVorbis(const unsigned char* bytes, size_t size, DecodedSound& out)
{
    if (size > static_cast<size_t>(std::numeric_limits<int>::max())) return false;
    int error = 0;
    VorbisHandle h;
    h.v = stb_vorbis_open_memory(bytes, static_cast<int>(size), &error, nullptr);
    if (!h.v) return false;
    const stb_vorbis_info info = stb_vorbis_get_info(h.v);
    if (info.channels < 1 || info.sample_rate < 1) return false;
    const size_t channels = static_cast<size_t>(info.channels);
    std::vector<short> chunk(static_cast<size_t>(vorbisChunkFrames) * channels);
    for (;;) {
        // Frames per channel; 0 at the end of the stream or at damage, where
        // what came before it is kept.
        const int got = stb_vorbis_get_samples_short_interleaved(h.v, info.channels, chunk.data(),
                                                                 static_cast<int>(chunk.size()));
        if (got <= 0) break;
        if (out.stereo.size() / 2 + static_cast<size_t>(got) > std::min<uint64_t>(maxFrames, decodedFrameLimit(size)))
            return false;
        for (size_t f = 0; f < static_cast<size_t>(got); ++f) {
            const short* frame = &chunk[f * channels];
            out.stereo.push_back(frame[0]);
            out.stereo.push_back(channels > 1 ? frame[1] : frame[0]);
        }
    }
    out.rate = info.sample_rate;
    out.loopStart = loopStartComment(h.v);
    // A loop start at or past the end would loop nothing: loop the whole.
    if (out.loopStart >= out.stereo.size() / 2) out.loopStart = 0;
    return true;
}

// WAV format tags.
constexpr uint32_t wavePcm = 1;
constexpr uint32_t waveFloat = 3;
constexpr uint32_t waveExtensible = 0xFFFE;

struct WavFormat {
    uint32_t tag = 0;
    uint32_t channels = 0;
    uint32_t rate = 0;
    uint32_t bits = 0;
    uint32_t blockAlign = 0;
};

// One sample of a frame as 16 bits.
int16_t wavSample(const unsigned char* p, const WavFormat& f)
{
    if (f.tag == waveFloat) {
        if (f.bits == 32) {
            const uint32_t u = le32(p);
            float x;
            std::memcpy(&x, &u, sizeof x);
            return fromFloat(x);
        }
        const uint64_t u = static_cast<uint64_t>(le32(p)) | static_cast<uint64_t>(le32(p + 4)) << 32;
        double x;
        std::memcpy(&x, &u, sizeof x);
        return fromFloat(x);
    }
    switch (f.bits) {
    case 8: return static_cast<int16_t>((static_cast<int>(p[0]) - 128) * 256);   // unsigned, centre 128
    case 16: return static_cast<int16_t>(le16(p));
    case 24: return static_cast<int16_t>(le16(p + 1));                         // the top two bytes
    default: return static_cast<int16_t>(le16(p + 2));                         // 32: the top two bytes
    }
}

bool supported(const WavFormat& f)
{
    if (f.channels < 1 || f.rate < 1) return false;
    const bool pcm = f.tag == wavePcm && (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
    const bool flt = f.tag == waveFloat && (f.bits == 32 || f.bits == 64);
    // Each frame holds every channel's sample, whole bytes each.
    return (pcm || flt) && f.blockAlign >= f.channels * (f.bits / 8);
}

bool decodeWav(const unsigned char* bytes, size_t size, DecodedSound& out)
{
    if (size < 12 || !startsWith(bytes + 8, size - 8, "WAVE")) return false;
    WavFormat format;
    bool haveFormat = false;
    size_t at = 12;
    // Chunks: a four-byte id, a 32-bit size, the body padded to an even size.
    while (at + 8 <= size) {
        const unsigned char* id = bytes + at;
        const uint64_t declared = le32(bytes + at + 4);
        const size_t body = at + 8;
        const size_t available = static_cast<size_t>(std::min<uint64_t>(declared, size - body));
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (available < 16) return false;
            const unsigned char* p = bytes + body;
            format.tag = le16(p);
            format.channels = le16(p + 2);
            format.rate = le32(p + 4);
            format.blockAlign = le16(p + 12);
            format.bits = le16(p + 14);
            // Extensible: the real tag is the first two bytes of the sub-format.
            if (format.tag == waveExtensible) format.tag = available >= 26 ? le16(p + 24) : 0;
            haveFormat = supported(format);
            if (!haveFormat) return false;
        } else if (std::memcmp(id, "data", 4) == 0) {
            if (!haveFormat) return false;
            // A data chunk cut short (or of unknown size in a file written as
            // it went) plays the whole frames that are there.
            const size_t frames = available / format.blockAlign;
            if (frames > maxFrames) return false;
            const size_t width = format.bits / 8;
            out.stereo.resize(frames * 2);
            for (size_t f = 0; f < frames; ++f) {
                const unsigned char* frame = bytes + body + f * format.blockAlign;
                out.stereo[f * 2] = wavSample(frame, format);
                out.stereo[f * 2 + 1] = wavSample(format.channels > 1 ? frame + width : frame, format);
            }
            out.rate = format.rate;
            return true;
        }
        if (declared > size - body) break;
        at = body + static_cast<size_t>(declared) + (declared & 1);
    }
    return false;
}

}  // namespace

bool decodeVorbisOrWav(const unsigned char* bytes, size_t size, DecodedSound& out)
{
    out = DecodedSound{};
    bool ok = false;
    if (bytes && startsWith(bytes, size, "OggS")) ok = decodeVorbis(bytes, size, out);
    else if (bytes && startsWith(bytes, size, "RIFF")) ok = decodeWav(bytes, size, out);
    if (!ok || out.stereo.empty()) {
        out = DecodedSound{};
        return false;
    }
    return true;
}

bool readVorbisOrWav(const char* path, DecodedSound& out)
{
    out = DecodedSound{};
    std::vector<unsigned char> bytes;
    if (!path || !readWholeFile(path, bytes)) return false;
    return decodeVorbisOrWav(bytes.data(), bytes.size(), out);
}

}  // namespace audio
