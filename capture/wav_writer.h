#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

namespace capture {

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
// it is closed, after a failed write too: they then count the whole sound
// frames that reached the file, and what follows them is cut off, so that the
// file never claims more than it holds. Owns the open file.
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
    // Why the last call failed: the path and the system's reason.
    const std::string& error() const { return error_; }

private:
    void failWith(const char* what, int error);

    int fd_ = -1;
    std::string path_;
    std::string error_;
    WavFormat format_;
    int64_t frames_ = 0;
    bool failed_ = false;
};

// Shortens a WAV file of this writer's kind to at most maxFrames sound frames
// (never lengthens it), its header settled to what it then holds. False with
// the reason in error.
bool cutWavFile(const std::string& path, int64_t maxFrames, std::string& error);

}  // namespace capture
