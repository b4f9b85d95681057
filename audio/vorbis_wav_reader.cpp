#include "audio/vorbis_wav_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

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

// A decoded sample in 16 bits, rounded as the decoder's own conversion to
// 16 bits rounds it (the float's bits after adding 1.5 * 2^8, so the
// addition does the rounding), but in 64-bit arithmetic: a damaged stream
// can decode to samples so large that the decoder's 32-bit subtraction
// overflows. Those are clamped like any other sample out of range.
int16_t vorbisSample(float x)
{
    const float shifted = x + (1.5f * (1 << (23 - 15)) + 0.5f / (1 << 15));
    int32_t bits = 0;
    std::memcpy(&bits, &shifted, sizeof bits);
    const int64_t v = int64_t{bits} - ((int64_t{150 - 15} << 23) + (1 << 22));
    return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767));
}

// What the decoder may take for its tables of one file: enough for any
// channel count and block size it plays, plus 64 bytes a byte of file. Real
// encoders' files need 40 or so (a 5 KB file about 190 KB, the Windows
// soundtrack 190 KB); a header claiming tables far beyond its own size is
// refused before they are made, so start-up grows at most linearly with the file.
constexpr size_t vorbisFixedMemory = size_t{4} << 20;
constexpr size_t vorbisMemoryPerByte = 64;
constexpr size_t vorbisFirstArena = size_t{512} << 10;

size_t vorbisMemoryLimit(size_t fileBytes)
{
    const size_t most = (std::numeric_limits<size_t>::max() - vorbisFixedMemory) / vorbisMemoryPerByte;
    return vorbisFixedMemory + std::min(fileBytes, most) * vorbisMemoryPerByte;
}

// The first packets of an Ogg stream, joined across segments and pages.
// False when the file ends before they do or a page is not where it should be.
bool firstOggPackets(const unsigned char* bytes, size_t size, size_t count,
                     std::vector<std::vector<unsigned char>>& packets)
{
    std::vector<unsigned char> current;
    size_t at = 0;
    while (packets.size() < count) {
        if (size - at < 27 || std::memcmp(bytes + at, "OggS", 4) != 0) return false;
        const size_t segments = bytes[at + 26];
        if (size - at - 27 < segments) return false;
        const unsigned char* lacing = bytes + at + 27;
        size_t body = at + 27 + segments;
        for (size_t s = 0; s < segments; ++s) {
            const size_t n = lacing[s];
            if (size - body < n) return false;
            current.insert(current.end(), bytes + body, bytes + body + n);
            body += n;
            // A segment shorter than 255 bytes ends its packet.
            if (n < 255) {
                packets.push_back(std::move(current));
                current.clear();
                if (packets.size() == count) return true;
            }
        }
        at = body;
    }
    return true;
}

// A header packet read as the decoder reads it: bits from the least
// significant up, after the packet's seven-byte type and name.
class HeaderBits {
public:
    explicit HeaderBits(const std::vector<unsigned char>& packet) : packet_(packet) {}
    uint64_t left() const { return uint64_t{packet_.size()} * 8 - at_; }
    // False, taking nothing, when fewer than n bits are left.
    bool read(unsigned n, uint32_t& value)
    {
        if (left() < n) return false;
        value = 0;
        for (unsigned i = 0; i < n; ++i, ++at_)
            value |= static_cast<uint32_t>(packet_[static_cast<size_t>(at_ / 8)] >> (at_ % 8) & 1) << i;
        return true;
    }

private:
    const std::vector<unsigned char>& packet_;
    uint64_t at_ = 7 * 8;
};

unsigned bitsFor(uint32_t n)   // the Vorbis ilog: 0 for 0, else the highest set bit's place
{
    unsigned bits = 0;
    for (; n; n >>= 1) ++bits;
    return bits;
}

// The lookup-1 value count: the largest r with r^dimensions <= entries. 0,
// refusing the book, when (r + 1)^dimensions is past a 32-bit int, where the
// decoder's own float estimate of r would overflow its integer conversion.
uint64_t lookup1Values(uint64_t entries, uint64_t dimensions)
{
    constexpr uint64_t past = uint64_t{1} << 31;
    auto power = [&](uint64_t r) {   // r^dimensions, or past when at or above it
        uint64_t p = 1;
        for (uint64_t d = 0; d < dimensions && p < past; ++d) p = std::min(p * r, past);
        return p;
    };
    if (entries == 0 || dimensions == 0) return 0;
    // From a float estimate, then exact.
    auto r = static_cast<uint64_t>(std::pow(static_cast<double>(entries), 1.0 / static_cast<double>(dimensions)));
    r = std::max<uint64_t>(r, 1);
    while (r > 1 && power(r) > entries) --r;
    while (power(r + 1) <= entries) ++r;
    return power(r + 1) >= past ? 0 : r;
}

// The comment header's counts and lengths against the packet that holds
// them; how much the decoder will keep of it, in its 8-byte steps, in
// `memory`.
bool commentsFit(const std::vector<unsigned char>& packet, size_t& memory)
{
    if (packet.size() < 7 || packet[0] != 3 || std::memcmp(packet.data() + 1, "vorbis", 6) != 0) return false;
    auto step = [](uint64_t n) { return static_cast<size_t>((n + 7) & ~uint64_t{7}); };
    size_t at = 7;
    auto length = [&](uint64_t& n) {
        if (packet.size() - at < 4) return false;
        n = le32(packet.data() + at);
        at += 4;
        return true;
    };
    uint64_t vendor = 0, count = 0;
    if (!length(vendor) || vendor > packet.size() - at) return false;
    at += static_cast<size_t>(vendor);
    memory = step(vendor + 1);
    if (!length(count) || count > (packet.size() - at) / 4) return false;
    memory += step(count * sizeof(char*));
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t n = 0;
        if (!length(n) || n > packet.size() - at) return false;
        at += static_cast<size_t>(n);
        memory += step(n + 1);
    }
    return true;
}

// The setup header after its codebooks, field by field; false at a field
// that is not there or a value the decoder cannot hold.
bool restOfSetupFits(HeaderBits& bits, uint32_t channels)
{
    uint32_t count = 0, value = 0, kind = 0;
    auto skip = [&](unsigned n) { return bits.read(n, value); };
    if (!bits.read(6, count)) return false;   // time-domain transforms
    for (uint32_t i = 0; i <= count; ++i)
        if (!skip(16)) return false;
    if (!bits.read(6, count)) return false;   // floors
    for (uint32_t i = 0; i <= count; ++i) {
        if (!bits.read(16, kind) || kind != 1) return false;   // type 0 is not decoded
        uint32_t partitions = 0;
        if (!bits.read(5, partitions)) return false;
        uint32_t classOf[31] = {};
        int highestClass = -1;
        for (uint32_t p = 0; p < partitions; ++p) {
            if (!bits.read(4, classOf[p])) return false;
            highestClass = std::max(highestClass, static_cast<int>(classOf[p]));
        }
        uint32_t dimensions[16] = {};
        for (int c = 0; c <= highestClass; ++c) {
            uint32_t subclasses = 0;
            if (!bits.read(3, dimensions[c]) || !bits.read(2, subclasses)) return false;
            if (subclasses && !skip(8)) return false;
            for (uint32_t k = 0; k < (1u << subclasses); ++k)
                if (!skip(8)) return false;
        }
        uint32_t rangeBits = 0;
        if (!skip(2) || !bits.read(4, rangeBits)) return false;
        for (uint32_t p = 0; p < partitions; ++p)
            for (uint32_t k = 0; k <= dimensions[classOf[p]]; ++k)
                if (!skip(rangeBits)) return false;
    }
    if (!bits.read(6, count)) return false;   // residues
    for (uint32_t i = 0; i <= count; ++i) {
        uint32_t classifications = 0;
        if (!skip(16) || !skip(24) || !skip(24) || !skip(24) || !bits.read(6, classifications) || !skip(8))
            return false;
        uint32_t books = 0;
        for (uint32_t c = 0; c <= classifications; ++c) {
            uint32_t low = 0, more = 0, high = 0;
            if (!bits.read(3, low) || !bits.read(1, more) || (more && !bits.read(5, high))) return false;
            for (uint32_t cascade = high << 3 | low; cascade; cascade >>= 1) books += cascade & 1;
        }
        for (uint32_t b = 0; b < books; ++b)
            if (!skip(8)) return false;
    }
    if (!bits.read(6, count)) return false;   // mappings
    const unsigned channelBits = bitsFor(channels - 1);
    for (uint32_t i = 0; i <= count; ++i) {
        uint32_t flag = 0, submaps = 0, steps = 0;
        if (!bits.read(16, kind) || kind != 0 || !bits.read(1, flag) || (flag && !bits.read(4, submaps))) return false;
        if (submaps + 1 > 15) return false;
        if (!bits.read(1, flag)) return false;
        if (flag) {
            if (!bits.read(8, steps)) return false;
            for (uint32_t k = 0; k <= steps; ++k)
                if (!skip(channelBits) || !skip(channelBits)) return false;
        }
        if (!skip(2)) return false;
        if (submaps > 0)
            for (uint32_t c = 0; c < channels; ++c)
                if (!skip(4)) return false;
        for (uint32_t k = 0; k <= submaps; ++k)
            if (!skip(8) || !skip(8) || !skip(8)) return false;
    }
    return true;   // the modes are fixed fields the decoder checks itself
}

// The setup header read through as the decoder reads it. Its codebooks
// against the bits that describe them and against the memory limit: every
// entry's length and every lookup value must be there to be read, and an
// expanded lookup table must fit the limit. Then the floors, residues,
// mappings and modes, for the one count the decoder keeps too little room
// for: a mapping's 16 submaps (it has room for 15).
bool setupFits(const std::vector<unsigned char>& packet, uint32_t channels, size_t memoryLimit)
{
    // A book of at most eight entries is searched entry by entry, masking
    // the read bits with (1 << length) - 1 in a signed int: a 31-bit
    // codeword there overflows it. Such a book needs no codeword longer
    // than 7 bits; one with a 31-bit codeword is refused.
    auto lengthFits = [](uint32_t entries, uint32_t codewordBits) { return entries > 8 || codewordBits < 31; };
    if (packet.size() < 7 || packet[0] != 5 || std::memcmp(packet.data() + 1, "vorbis", 6) != 0) return false;
    HeaderBits bits(packet);
    uint32_t books = 0;
    if (!bits.read(8, books)) return false;
    for (uint32_t b = 0; b <= books; ++b) {
        uint32_t sync = 0, dimensions = 0, entries = 0, ordered = 0, sparse = 0;
        if (!bits.read(24, sync) || sync != 0x564342 || !bits.read(16, dimensions) || !bits.read(24, entries) ||
            !bits.read(1, ordered))
            return false;
        if (!ordered && !bits.read(1, sparse)) return false;
        if (dimensions == 0 && entries != 0) return false;
        uint64_t used = 0;   // entries with a codeword
        uint32_t value = 0;
        if (ordered) {
            // Runs of entries of one length each: few bits can claim many
            // entries; what they cost in memory is the limit's to judge.
            uint32_t length = 0;
            if (!bits.read(5, length)) return false;
            for (uint64_t current = 0; current < entries; ++length) {
                if (!bits.read(bitsFor(static_cast<uint32_t>(entries - current)), value)) return false;
                if (length + 1 >= 32 || !lengthFits(entries, length + 1) || current + value > entries) return false;
                current += value;
            }
            used = entries;
        } else {
            // One or six bits an entry.
            if (bits.left() < entries) return false;
            for (uint32_t e = 0; e < entries; ++e) {
                uint32_t present = 1;
                if (sparse && !bits.read(1, present)) return false;
                if (present) {
                    if (!bits.read(5, value) || !lengthFits(entries, value + 1)) return false;
                    ++used;
                }
            }
        }
        uint32_t lookup = 0;
        if (!bits.read(4, lookup) || lookup > 2) return false;
        if (lookup == 0) continue;
        uint32_t skipped = 0, valueBits = 0, sequence = 0;
        if (!bits.read(32, skipped) || !bits.read(32, skipped) || !bits.read(4, valueBits) || !bits.read(1, sequence))
            return false;
        const uint64_t values = lookup == 1 ? lookup1Values(entries, dimensions) : uint64_t{entries} * dimensions;
        if (values == 0 || values > bits.left() / (valueBits + 1)) return false;
        for (uint64_t v = 0; v < values; ++v) bits.read(valueBits + 1, value);
        // A lookup-1 table is expanded to a value per entry and dimension
        // (per coded entry of a sparse book the decoder keeps sparse).
        const bool keptSparse = sparse && used < entries / 4;
        const uint64_t expanded = (keptSparse ? used : uint64_t{entries}) * dimensions;
        if (expanded > memoryLimit / sizeof(float)) return false;
    }
    return restOfSetupFits(bits, channels);
}

// The decoder's tables live in one zeroed arena of ours: the decoder then
// frees nothing itself, whatever state a damaged header leaves it in, and
// cannot take more than the arena holds.
struct VorbisDecoder {
    stb_vorbis* v = nullptr;
    char* arena = nullptr;
    ~VorbisDecoder()
    {
        if (v) stb_vorbis_close(v);
        std::free(arena);
    }
    // Opens the stream in an arena of `first` bytes, doubled while the
    // decoder runs out of it, up to `limit`.
    bool open(const unsigned char* bytes, size_t size, size_t first, size_t limit)
    {
        for (size_t arenaBytes = std::min(first, limit);; arenaBytes = std::min(arenaBytes * 2, limit)) {
            std::free(arena);
            arena = static_cast<char*>(std::calloc(arenaBytes, 1));
            if (!arena) return false;
            stb_vorbis_alloc place{arena, static_cast<int>(arenaBytes)};
            int error = 0;
            v = stb_vorbis_open_memory(bytes, static_cast<int>(size), &error, &place);
            if (v) return true;
            if (error != VORBIS_outofmem || arenaBytes == limit) return false;
        }
    }
};

// The stream's headers checked and the decoder opened on them, with the
// stream's own rate and channel count.
bool openVorbis(const unsigned char* bytes, size_t size, VorbisDecoder& h, stb_vorbis_info& info)
{
    if (size > static_cast<size_t>(std::numeric_limits<int>::max())) return false;
    // What the headers claim is checked first: the decoder trusts the counts
    // and lengths it reads, and sizes its tables from them.
    const size_t limit = std::min(vorbisMemoryLimit(size), static_cast<size_t>(std::numeric_limits<int>::max()) & ~size_t{7});
    std::vector<std::vector<unsigned char>> headers;
    size_t commentMemory = 0;
    if (!firstOggPackets(bytes, size, 3, headers) || headers[0].size() < 12 ||
        !commentsFit(headers[1], commentMemory) || !setupFits(headers[2], headers[0][11], limit))
        return false;
    headers.clear();
    if (!h.open(bytes, size, vorbisFirstArena + commentMemory, limit)) return false;
    info = stb_vorbis_get_info(h.v);
    return info.channels >= 1 && info.sample_rate >= 1;
}

// The next frames of an open stream, appended to stereo as 16-bit pairs;
// how many (0 at the end of the stream or at damage, where what came
// before it is kept). chunk holds frames frames of every channel.
size_t decodeVorbisFrames(stb_vorbis* v, int channels, std::vector<float>& chunk, std::vector<int16_t>& stereo)
{
    const int got = stb_vorbis_get_samples_float_interleaved(v, channels, chunk.data(), static_cast<int>(chunk.size()));
    if (got <= 0) return 0;
    const size_t n = static_cast<size_t>(channels);
    for (size_t f = 0; f < static_cast<size_t>(got); ++f) {
        const float* frame = &chunk[f * n];
        stereo.push_back(vorbisSample(frame[0]));
        stereo.push_back(vorbisSample(n > 1 ? frame[1] : frame[0]));
    }
    return static_cast<size_t>(got);
}

bool decodeVorbis(const unsigned char* bytes, size_t size, DecodedSound& out)
{
    VorbisDecoder h;
    stb_vorbis_info info{};
    if (!openVorbis(bytes, size, h, info)) return false;
    std::vector<float> chunk(static_cast<size_t>(vorbisChunkFrames) * static_cast<size_t>(info.channels));
    const uint64_t frameLimit = std::min<uint64_t>(maxFrames, decodedFrameLimit(size));
    while (decodeVorbisFrames(h.v, info.channels, chunk, out.stereo) > 0)
        if (out.stereo.size() / 2 > frameLimit) return false;
    out.rate = info.sample_rate;
    out.loopStart = loopStartComment(h.v);
    // A loop start at or past the end would loop nothing: loop the whole.
    if (out.loopStart >= out.stereo.size() / 2) out.loopStart = 0;
    return true;
}

uint64_t le64(const unsigned char* p) { return static_cast<uint64_t>(le32(p)) | static_cast<uint64_t>(le32(p + 4)) << 32; }

// The last granule position of the stream's whole pages: the frames the
// decoder gives, which ends the stream there. 0 when no page gives one.
uint64_t lastGranule(const unsigned char* bytes, size_t size)
{
    uint64_t granule = 0;
    size_t at = 0;
    while (size - at >= 27 && std::memcmp(bytes + at, "OggS", 4) == 0) {
        const size_t segments = bytes[at + 26];
        if (size - at - 27 < segments) break;
        size_t body = 0;
        for (size_t s = 0; s < segments; ++s) body += bytes[at + 27 + s];
        if (size - at - 27 - segments < body) break;
        const uint64_t g = le64(bytes + at + 6);
        if (g != ~uint64_t{0}) granule = g;   // all bits: no packet ends on the page
        at += 27 + segments + body;
    }
    return granule;
}

// An Ogg Vorbis sound decoded a piece at a time, as it is read or asked to
// decode ahead: opening it decodes its headers and first piece only. Its
// length is the one its last page gives until the whole is decoded, then
// the frames decoded (the same for a whole stream). The frames are those
// decodeVorbisOrWav gives, bit for bit; a stream that would decode past
// the limit of frames for its size ends there.
class VorbisAsItPlays final : public SoundSource {
public:
    static std::unique_ptr<SoundSource> open(const unsigned char* bytes, size_t size, bool loop)
    {
        std::unique_ptr<VorbisAsItPlays> s(new VorbisAsItPlays(bytes, size, loop));
        stb_vorbis_info info{};
        if (!openVorbis(s->bytes_.data(), s->bytes_.size(), *s->decoder_, info)) return nullptr;
        s->channels_ = info.channels;
        s->rate_ = info.sample_rate;
        s->frameLimit_ = std::min<uint64_t>(maxFrames, decodedFrameLimit(size));
        s->claimed_ = lastGranule(bytes, size);
        if (s->claimed_ > s->frameLimit_) return nullptr;
        s->loopStart_ = loopStartComment(s->decoder_->v);
        s->chunk_.assign(static_cast<size_t>(stepFrames) * static_cast<size_t>(info.channels), 0.0f);
        s->samples_.reserve(static_cast<size_t>(std::min<uint64_t>(s->claimed_, uint64_t{1} << 23)) * 2);
        // A stream with no sound before its damage is no sound.
        if (!s->step() && s->samples_.empty()) return nullptr;
        return s;
    }

    uint32_t rate() const override { return rate_; }
    uint64_t lengthFrames() const override { return whole_ || claimed_ == 0 ? decoded() : claimed_; }
    uint64_t loopStartFrame() const override { return loopStart_ < lengthFrames() ? loopStart_ : 0; }
    void rewind() override { cursor_ = 0; }

    size_t read(float* stereo, size_t frames) override
    {
        constexpr float scale = 1.0f / 32768.0f;
        return pass(frames, [&](size_t done, size_t run) {
            const int16_t* from = &samples_[static_cast<size_t>(cursor_) * 2];
            for (size_t i = 0; i < run * 2; ++i) stereo[done * 2 + i] = static_cast<float>(from[i]) * scale;
        });
    }

    size_t skip(size_t frames) override
    {
        return pass(frames, [](size_t, size_t) {});
    }

    bool decodeAhead(size_t frames) override
    {
        const uint64_t until = decoded() + frames;
        while (!whole_ && decoded() < until) step();
        return !whole_;
    }

private:
    static constexpr int stepFrames = 1024;

    VorbisAsItPlays(const unsigned char* bytes, size_t size, bool loop)
        : bytes_(bytes, bytes + size), decoder_(std::make_unique<VorbisDecoder>()), loop_(loop)
    {
    }

    uint64_t decoded() const { return samples_.size() / 2; }

    // The next piece decoded; false, the decoder gone, at the end.
    bool step()
    {
        if (whole_) return false;
        const size_t got = decodeVorbisFrames(decoder_->v, channels_, chunk_, samples_);
        if (got > 0 && decoded() <= frameLimit_) return true;
        if (decoded() > frameLimit_) samples_.resize(static_cast<size_t>(frameLimit_) * 2);
        whole_ = true;
        decoder_.reset();
        std::vector<unsigned char>().swap(bytes_);
        std::vector<float>().swap(chunk_);
        return false;
    }

    // Moves the cursor on by up to frames as a looping or ending sound
    // does, decoding what it reaches; each run of frames there is handed
    // to take (frames done before it, its length) before the cursor passes it.
    template <typename Take>
    size_t pass(size_t frames, Take take)
    {
        size_t done = 0;
        while (done < frames) {
            while (cursor_ >= decoded() && step()) {
            }
            if (cursor_ >= decoded()) {   // the whole decoded, and read to its end
                if (!loop_) break;
                cursor_ = loopStartFrame();
                continue;
            }
            const size_t run = static_cast<size_t>(std::min<uint64_t>(frames - done, decoded() - cursor_));
            take(done, run);
            done += run;
            cursor_ += run;
        }
        return done;
    }

    std::vector<unsigned char> bytes_;   // the decoder reads them until the end
    std::unique_ptr<VorbisDecoder> decoder_;
    bool loop_;
    int channels_ = 0;
    uint32_t rate_ = 0;
    uint64_t frameLimit_ = 0;
    uint64_t claimed_ = 0;
    uint64_t loopStart_ = 0;
    std::vector<float> chunk_;
    std::vector<int16_t> samples_;   // interleaved left/right, as far as decoded
    bool whole_ = false;
    uint64_t cursor_ = 0;
};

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
    // Memory that runs out while decoding refuses the file.
    try {
        if (bytes && startsWith(bytes, size, "OggS")) ok = decodeVorbis(bytes, size, out);
        else if (bytes && startsWith(bytes, size, "RIFF")) ok = decodeWav(bytes, size, out);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok || out.stereo.empty()) {
        out = DecodedSound{};
        return false;
    }
    return true;
}

std::unique_ptr<SoundSource> openVorbisAsItPlays(const unsigned char* bytes, size_t size, bool loop)
{
    if (!bytes || !startsWith(bytes, size, "OggS")) return nullptr;
    return VorbisAsItPlays::open(bytes, size, loop);
}

bool readVorbisOrWav(const char* path, DecodedSound& out)
{
    out = DecodedSound{};
    base::DataFileBytes bytes;
    if (readSoundFile(path, bytes) != base::DataFileProblem::none) return false;
    return decodeVorbisOrWav(bytes.begin(), bytes.size, out);
}

}  // namespace audio
