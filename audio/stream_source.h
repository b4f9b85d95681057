#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/sound_source.h"

namespace audio {

// What a sound file of a given size may decode to, in frames: the whole
// sound is held in memory, and a crafted file (a FLAC of constant blocks, a
// header with a made-up length) can claim hours in a few kilobytes. 64
// frames (256 bytes of 16-bit stereo) per byte of file is as much as any
// encoder packs sound into (Opus at its lowest, 6 kbit/s at 48 kHz, is just
// that; Vorbis stays below 12), and the allowance keeps short files of any
// encoding playable. Every system's decoder stops a file that decodes to
// more: it does not open.
constexpr uint64_t maxFramesPerByte = 64;
constexpr uint64_t decodedFrameAllowance = uint64_t{1} << 22;   // 95 s at 44.1 kHz
uint64_t decodedFrameLimit(uint64_t fileBytes);

// A sound decoded whole into 16-bit stereo at its own rate. Decoding up
// front makes the length exact to the frame and keeps the disk out of the
// mixer; each system's decoders (sound files on Linux, Ogg Vorbis and WAV
// on Windows) hand their result to this.
class StreamSource final : public SoundSource {
public:
    // samples: interleaved left/right; null when there are none. A loop
    // goes back to loopStart (0 when it is not inside the sound).
    static std::unique_ptr<StreamSource> make(uint32_t rate, std::vector<int16_t> samples, bool loop,
                                              uint64_t loopStart = 0);

    uint32_t rate() const override { return rate_; }
    uint64_t lengthFrames() const override { return samples_.size() / 2; }
    size_t read(float* stereo, size_t frames) override;
    size_t skip(size_t frames) override;
    void rewind() override { cursor_ = 0; }
    uint64_t loopStartFrame() const override { return loopStart_; }

private:
    StreamSource(uint32_t rate, std::vector<int16_t> samples, bool loop, uint64_t loopStart);

    uint32_t rate_;
    std::vector<int16_t> samples_;   // interleaved left/right
    bool loop_;
    uint64_t loopStart_;
    uint64_t cursor_ = 0;            // next frame to read
};

}  // namespace audio
