/*
 * Streams 16-bit PCM into a WAV file whose length is unknown until the end. open() writes a header
 * for zero frames, write() appends samples, and close() overwrites the header with the final
 * count. The first failure sticks: later writes are refused, and close() still repairs the file
 * but returns false. cutWavFile() works on a file by its path and settles the header in the same
 * way.
 */
#include "capture/wav_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace capture {

namespace {

// Shifts store the low byte first on any machine: 0x1234 becomes 34 12. Higher bits of v are
// dropped, which put32 relies on.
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

// write(2) until all is written; false with errno set otherwise.
bool writeAll(int fd, const unsigned char* p, size_t n)
{
    while (n > 0) {
        // A write may take only part of the bytes, so the loop goes on from where it stopped.
        const ssize_t done = ::write(fd, p, n);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            // A write that returns 0 sets no errno, and callers build their message from it.
            if (done == 0) errno = ENOSPC;
            return false;
        }
        p += done;
        n -= static_cast<size_t>(done);
    }
    return true;
}

}  // namespace

// The product must fit 32 bits, a limit that write() keeps. One second of stereo at 44100 Hz has
// blocks of 4 bytes, so 176400 data bytes and a RIFF size of 176436.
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
    if (fd_ >= 0) close();
}

void WavWriter::failWith(const char* what, int error)
{
    // The first reason is kept, since later failures often just follow from it.
    if (!failed_) error_ = std::string("cannot ") + what + " " + path_ + ": " + std::strerror(error);
    failed_ = true;
}

bool WavWriter::open(const char* path, const WavFormat& format)
{
    if (fd_ >= 0) close();
    format_ = format;
    frames_ = 0;
    failed_ = false;
    path_ = path;
    error_.clear();
    fd_ = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        failWith("write", errno);
        return false;
    }
    // Reserves the 44 bytes, so that samples land behind the header from the start.
    const auto header = makeWavHeader(format_, 0);
    if (!writeAll(fd_, header.data(), header.size())) failWith("write", errno);
    return !failed_;
}

bool WavWriter::write(const int16_t* samples, int64_t count)
{
    if (fd_ < 0 || failed_) return false;
    if (count <= 0) return true;
    const int64_t blockAlign = format_.channels * 2;
    // Checked before a byte goes out, so a refused call leaves frames_ as it was. In stereo the
    // limit is 1073741814 frames.
    if ((frames_ + count) * blockAlign > maxDataBytes) {
        error_ = "cannot write " + path_ + ": a WAV file holds at most 4 GB of sound";
        failed_ = true;
        return false;
    }
    // Little-endian 16-bit words, whatever the machine's order.
    const size_t n = static_cast<size_t>(count) * format_.channels;
    unsigned char buffer[8192];
    size_t done = 0;
    while (done < n) {
        // The buffer holds 4096 samples, so 10000 go out as 4096, 4096 and 1808.
        const size_t chunk = std::min(n - done, sizeof buffer / 2);
        for (size_t i = 0; i < chunk; ++i) {
            const auto v = static_cast<uint16_t>(samples[done + i]);
            buffer[2 * i] = static_cast<unsigned char>(v);
            buffer[2 * i + 1] = static_cast<unsigned char>(v >> 8);
        }
        if (!writeAll(fd_, buffer, chunk * 2)) {
            failWith("write", errno);
            // Some of them may be in the file: close counts those.
            frames_ += count;
            return false;
        }
        done += chunk;
    }
    frames_ += count;
    return true;
}

bool WavWriter::close()
{
    if (fd_ < 0) return false;
    // After a failed write the frames counted are not all in the file: the
    // header counts those that are, and a torn last frame is cut off.
    const int64_t blockAlign = format_.channels * 2;
    int64_t frames = frames_;
    bool settled = true;
    if (failed_) {
        struct stat info {};
        // The division drops a torn frame: a stereo file of 1051 bytes holds 251 whole frames and
        // is cut to 1048 bytes. A file shorter than its header counts as 0.
        frames = fstat(fd_, &info) == 0 ? std::max<int64_t>(0, (info.st_size - wavHeaderSize) / blockAlign) : 0;
        frames = std::min(frames, frames_);
        settled = ftruncate(fd_, static_cast<off_t>(wavHeaderSize + frames * blockAlign)) == 0;
    }
    const auto header = makeWavHeader(format_, static_cast<uint32_t>(frames));
    // Writes at offset 0, and only if the cut before it succeeded.
    settled = settled && pwrite(fd_, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size());
    if (!settled) failWith("write", errno);
    // The system may report a delayed write error only here, so this result counts as well.
    if (::close(fd_) != 0) {
        failWith("finish", errno);
        settled = false;
    }
    // Cleared even when closing failed, so the descriptor is not closed twice. frames_ then tells
    // what the header claims.
    fd_ = -1;
    frames_ = frames;
    // A header that could not be settled would claim the wrong length.
    if (!settled) std::remove(path_.c_str());
    return !failed_;
}

bool cutWavFile(const std::string& path, int64_t maxFrames, std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    uint8_t h[wavHeaderSize];
    struct stat info {};
    bool good = fd >= 0 && pread(fd, h, sizeof h, 0) == static_cast<ssize_t>(sizeof h) && fstat(fd, &info) == 0;
    if (good) {
        WavFormat format;
        format.channels = static_cast<uint16_t>(h[22] | h[23] << 8);
        format.sampleRate = h[24] | h[25] << 8 | h[26] << 16 | static_cast<uint32_t>(h[27]) << 24;
        // A header that gives zero channels would otherwise make the divisor zero.
        const int64_t blockAlign = std::max(1, format.channels * 2);
        // The length comes from the file's size, not from its header. A stereo file of 1000 frames
        // cut to 600 ends at 2444 bytes, and a negative maxFrames counts as 0.
        const int64_t frames = std::clamp<int64_t>((info.st_size - wavHeaderSize) / blockAlign, 0, std::max<int64_t>(maxFrames, 0));
        const auto header = makeWavHeader(format, static_cast<uint32_t>(frames));
        good = ftruncate(fd, static_cast<off_t>(wavHeaderSize + frames * blockAlign)) == 0 &&
               pwrite(fd, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size());
    }
    if (!good) error = "cannot shorten " + path + ": " + std::strerror(errno);
    // good is tested last, so the descriptor is closed in either case and an earlier error message
    // is not replaced.
    if (fd >= 0 && ::close(fd) != 0 && good) {
        error = "cannot shorten " + path + ": " + std::strerror(errno);
        good = false;
    }
    return good;
}

}  // namespace capture
