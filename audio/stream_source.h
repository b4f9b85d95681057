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
class StreamSource final : public SoundSource {
public:
    // Null when the file is missing, unreadable, not a sound file or empty.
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
