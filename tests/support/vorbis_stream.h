#pragma once

// Ogg Vorbis streams written bit by bit, for the decoder's tests and the
// fuzz corpus: the three headers of the smallest sound setup (one codebook,
// one floor, one residue, one mapping, one mode) and audio packets of one
// byte each, every one a block of silence. Pieces can be swapped for damaged
// or hostile ones. Header only; needs nothing beyond the standard library.

#include <cstdint>
#include <string>
#include <vector>

namespace vorbisstream {

// Bits from the least significant up, as Vorbis packs them.
class Bits {
public:
    Bits& put(uint64_t value, unsigned count)
    {
        for (unsigned i = 0; i < count; ++i, ++at_) {
            if (at_ % 8 == 0) bytes_.push_back('\0');
            if (value >> i & 1) bytes_.back() = static_cast<char>(bytes_.back() | 1 << (at_ % 8));
        }
        return *this;
    }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
    uint64_t at_ = 0;
};

inline std::string le32(uint32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
    return s;
}

inline std::string header(int type) { return std::string(1, static_cast<char>(type)) + "vorbis"; }

inline std::string identification(int channels = 2, uint32_t rate = 44100, int shortLog = 8, int longLog = 11)
{
    return header(1) + le32(0) + std::string(1, static_cast<char>(channels)) + le32(rate) + le32(0) + le32(128000) +
           le32(0) + std::string(1, static_cast<char>(longLog << 4 | shortLog)) + "\x01";
}

// The comment header; claimedCount, when given, says more comments than follow.
inline std::string comments(const std::vector<std::string>& list, int64_t claimedCount = -1)
{
    std::string s = header(3) + le32(4) + "test" +
                    le32(static_cast<uint32_t>(claimedCount >= 0 ? claimedCount : static_cast<int64_t>(list.size())));
    for (const std::string& c : list) s += le32(static_cast<uint32_t>(c.size())) + c;
    return s + "\x01";
}

// A codebook of `entries` entries of one codeword length, written as one run
// (an ordered book): a complete code when entries is 2^length. With
// lookupValues, a lookup table of type 1 holding that many one-bit values.
inline void orderedCodebook(Bits& b, uint32_t entries, unsigned length, uint32_t dimensions = 1,
                            uint32_t lookupValues = 0)
{
    unsigned runBits = 0;
    for (uint32_t n = entries; n; n >>= 1) ++runBits;
    b.put(0x564342, 24).put(dimensions, 16).put(entries, 24).put(1, 1).put(length - 1, 5).put(entries, runBits);
    if (lookupValues == 0) {
        b.put(0, 4);
        return;
    }
    b.put(1, 4).put(0, 32).put(0x60000000, 32).put(0, 4).put(0, 1);   // minimum 0, step 0
    for (uint32_t v = 0; v < lookupValues; ++v) b.put(0, 1);
}

// The setup header; extraBooks writes codebooks that nothing uses after the
// one the residue needs, and returns how many it wrote. The mapping has
// `submaps` submaps (1 to 16), every channel in the first.
template <typename ExtraBooks>
std::string setup(ExtraBooks extraBooks, unsigned submaps = 1, unsigned channels = 2)
{
    // The extra books' count goes first, so they are written once to count them.
    Bits counted;
    const unsigned extra = extraBooks(counted);
    Bits again;
    again.put(extra, 8);   // book count - 1
    // Book 0: two entries of one bit, no lookup.
    again.put(0x564342, 24).put(1, 16).put(2, 24).put(0, 1).put(0, 1).put(0, 5).put(0, 5).put(0, 4);
    extraBooks(again);
    again.put(0, 6).put(0, 16);                                         // one time-domain entry, 0
    again.put(0, 6).put(1, 16).put(0, 5).put(1, 2).put(7, 4);           // floor 1: no partitions
    again.put(0, 6).put(0, 16).put(0, 24).put(0, 24).put(31, 24);       // residue 0, empty range
    again.put(0, 6).put(0, 8).put(0, 3).put(0, 1);                      // one class from book 0
    again.put(0, 6).put(0, 16);                                         // mapping 0
    if (submaps > 1) again.put(1, 1).put(submaps - 1, 4);
    else again.put(0, 1);
    again.put(0, 1).put(0, 2);                                          // no coupling
    if (submaps > 1)
        for (unsigned c = 0; c < channels; ++c) again.put(0, 4);
    for (unsigned m = 0; m < submaps; ++m) again.put(0, 8).put(0, 8).put(0, 8);   // floor 0, residue 0
    again.put(0, 6).put(0, 1).put(0, 16).put(0, 16).put(0, 8);          // mode 0: short blocks
    again.put(1, 1);                                                    // framing
    return header(5) + again.bytes();
}

inline std::string setup()
{
    return setup([](Bits&) { return 0u; });
}

inline uint32_t crc(const std::string& page)
{
    uint32_t c = 0;
    for (unsigned char byte : page) {
        c ^= static_cast<uint32_t>(byte) << 24;
        for (int k = 0; k < 8; ++k) c = c & 0x80000000u ? c << 1 ^ 0x04C11DB7u : c << 1;
    }
    return c;
}

// One page holding whole packets (each under 255 × 255 bytes in all).
inline std::string page(const std::vector<std::string>& packets, int flags, uint64_t granule, uint32_t sequence)
{
    std::string lacing, body;
    for (const std::string& p : packets) {
        size_t n = p.size();
        for (; n >= 255; n -= 255) lacing.push_back('\xff');
        lacing.push_back(static_cast<char>(n));
        body += p;
    }
    std::string s = "OggS";
    s.push_back('\0');
    s.push_back(static_cast<char>(flags));
    for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>(granule >> (8 * i) & 0xFF));
    s += le32(0x1D1E) + le32(sequence) + le32(0);
    s.push_back(static_cast<char>(lacing.size()));
    s += lacing + body;
    const std::string sum = le32(crc(s));
    s.replace(22, 4, sum);
    return s;
}

// A whole stream: the three headers on pages of their own, then `blocks`
// packets of silence, 255 to a page.
inline std::string stream(const std::string& id, const std::string& comment, const std::string& setupHeader,
                          int blocks, int shortLog = 8)
{
    std::string s = page({id}, 2, 0, 0) + page({comment}, 0, 0, 1) + page({setupHeader}, 0, 0, 2);
    uint32_t sequence = 3;
    for (int done = 0; done < blocks; ++sequence) {
        const int n = blocks - done < 255 ? blocks - done : 255;
        done += n;
        // Frames decoded by the end of this page: each block but the first
        // gives half a short block.
        const uint64_t frames = static_cast<uint64_t>(done - 1) << (shortLog - 1);
        s += page(std::vector<std::string>(static_cast<size_t>(n), std::string(1, '\0')), done == blocks ? 4 : 0,
                  frames, sequence);
    }
    return s;
}

}  // namespace vorbisstream
