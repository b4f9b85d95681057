#include "capture/wav_writer.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

void put16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v)
{
    put16(p, v);
    put16(p + 2, v >> 16);
}

// The data chunk's size field is 32 bits, and the RIFF size adds 36 to it.
constexpr int64_t maxDataBytes = std::numeric_limits<uint32_t>::max() - 36;

}  // namespace

std::array<uint8_t, wavHeaderSize> makeWavHeader(const WavFormat& format, uint32_t soundFrames)
{
    const uint32_t blockAlign = format.channels * 2u;
    const uint32_t dataBytes = soundFrames * blockAlign;
    std::array<uint8_t, wavHeaderSize> h{};
    std::memcpy(&h[0], "RIFF", 4);
    put32(&h[4], 36 + dataBytes);
    std::memcpy(&h[8], "WAVE", 4);
    std::memcpy(&h[12], "fmt ", 4);
    put32(&h[16], 16);                              // size of the format chunk
    put16(&h[20], 1);                               // PCM
    put16(&h[22], format.channels);
    put32(&h[24], format.sampleRate);
    put32(&h[28], format.sampleRate * blockAlign);  // bytes per second
    put16(&h[32], blockAlign);
    put16(&h[34], 16);                              // bits per sample
    std::memcpy(&h[36], "data", 4);
    put32(&h[40], dataBytes);
    return h;
}

WavWriter::~WavWriter()
{
    if (file_ != nullptr) close();
}

bool WavWriter::open(const char* path, const WavFormat& format)
{
    if (file_ != nullptr) close();
    format_ = format;
    frames_ = 0;
    failed_ = false;
    file_ = std::fopen(path, "wb");
    if (file_ == nullptr) return false;
    const auto header = makeWavHeader(format_, 0);
    failed_ = std::fwrite(header.data(), 1, header.size(), file_) != header.size();
    return !failed_;
}

bool WavWriter::write(const int16_t* samples, int64_t count)
{
    if (file_ == nullptr || failed_) return false;
    if (count <= 0) return true;
    const int64_t blockAlign = format_.channels * 2;
    if ((frames_ + count) * blockAlign > maxDataBytes) {
        failed_ = true;
        return false;
    }
    // Little-endian 16-bit words, whatever the machine's order.
    const size_t n = static_cast<size_t>(count) * format_.channels;
    unsigned char buffer[4096];
    size_t done = 0;
    while (done < n) {
        const size_t chunk = std::min(n - done, sizeof buffer / 2);
        for (size_t i = 0; i < chunk; ++i) {
            const auto v = static_cast<uint16_t>(samples[done + i]);
            buffer[2 * i] = static_cast<unsigned char>(v);
            buffer[2 * i + 1] = static_cast<unsigned char>(v >> 8);
        }
        if (std::fwrite(buffer, 2, chunk, file_) != chunk) {
            failed_ = true;
            return false;
        }
        done += chunk;
    }
    frames_ += count;
    return true;
}

bool WavWriter::close()
{
    if (file_ == nullptr) return false;
    bool good = !failed_;
    if (good) {
        const auto header = makeWavHeader(format_, static_cast<uint32_t>(frames_));
        good = std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(header.data(), 1, header.size(), file_) == header.size();
    }
    good = std::fclose(file_) == 0 && good;
    file_ = nullptr;
    return good;
}
