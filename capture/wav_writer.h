#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

// 16-bit PCM, interleaved channels.
struct WavFormat {
    uint32_t sampleRate = 44100;
    uint16_t channels = 2;
};

constexpr int wavHeaderSize = 44;

// The canonical 44-byte RIFF/WAVE header for that many sound frames (one
// 16-bit sample per channel each).
std::array<uint8_t, wavHeaderSize> makeWavHeader(const WavFormat& format, uint32_t soundFrames);

// Writes a WAV file as the samples come; the header's sizes are settled when
// it is closed. Owns the open file.
class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool open(const char* path, const WavFormat& format);
    // count sound frames of format.channels interleaved samples each.
    bool write(const int16_t* samples, int64_t count);
    // Settles the header and closes; false when anything failed to write.
    bool close();

    int64_t soundFrames() const { return frames_; }

private:
    std::FILE* file_ = nullptr;
    WavFormat format_;
    int64_t frames_ = 0;
    bool failed_ = false;
};
