#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/sound_source.h"

namespace audio {

// A sound file (WAV, FLAC, Ogg Vorbis, Opus, MP3 and the other containers
// the sound file library reads), decoded whole when it is opened into 16-bit
// stereo at the file's own rate. Decoding up front makes the length exact to
// the frame and keeps the disk out of the mixer.
// What a sound file of a given size may decode to, in frames: the whole
// sound is held in memory, and a crafted file (a FLAC of constant blocks, a
// header with a made-up length) can claim hours in a few kilobytes. 64
// frames (256 bytes of 16-bit stereo) per byte of file is as much as any
// encoder packs sound into (Opus at its lowest, 6 kbit/s at 48 kHz, is just
// that; Vorbis stays below 12), and the allowance keeps short files of any
// encoding playable. A file that decodes to more does not open.
constexpr uint64_t maxFramesPerByte = 64;
constexpr uint64_t decodedFrameAllowance = uint64_t{1} << 22;   // 95 s at 44.1 kHz
uint64_t decodedFrameLimit(uint64_t fileBytes);

class StreamSource final : public SoundSource {
public:
    // Null when the file is missing, unreadable, not a sound file, empty, or
    // decodes to more than decodedFrameLimit of its size.
    static std::unique_ptr<StreamSource> open(const char* path, bool loop);

    uint32_t rate() const override { return rate_; }
    uint64_t lengthFrames() const override { return samples_.size() / 2; }
    size_t read(float* stereo, size_t frames) override;
    void rewind() override { cursor_ = 0; }

private:
    StreamSource(uint32_t rate, std::vector<int16_t> samples, bool loop);

    uint32_t rate_;
    std::vector<int16_t> samples_;   // interleaved left/right
    bool loop_;
    uint64_t cursor_ = 0;            // next frame to read
};

}  // namespace audio
