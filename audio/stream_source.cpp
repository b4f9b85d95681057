#include "audio/stream_source.h"

#include <algorithm>

namespace audio {

uint64_t decodedFrameLimit(uint64_t fileBytes)
{
    return fileBytes * maxFramesPerByte + decodedFrameAllowance;
}

std::unique_ptr<StreamSource> StreamSource::make(uint32_t rate, std::vector<int16_t> samples, bool loop,
                                                 uint64_t loopStart)
{
    // Nothing to play, nothing to loop.
    if (rate == 0 || samples.size() < 2) return nullptr;
    samples.resize(samples.size() / 2 * 2);
    if (loopStart >= samples.size() / 2) loopStart = 0;
    return std::unique_ptr<StreamSource>(new StreamSource(rate, std::move(samples), loop, loopStart));
}

StreamSource::StreamSource(uint32_t rate, std::vector<int16_t> samples, bool loop, uint64_t loopStart)
    : rate_(rate), samples_(std::move(samples)), loop_(loop), loopStart_(loopStart)
{
}

size_t StreamSource::read(float* stereo, size_t frames)
{
    constexpr float scale = 1.0f / 32768.0f;
    const uint64_t length = lengthFrames();
    size_t done = 0;
    while (done < frames) {
        if (cursor_ >= length) {
            if (!loop_) break;
            cursor_ = loopStart_;
        }
        const size_t run = static_cast<size_t>(std::min<uint64_t>(frames - done, length - cursor_));
        const int16_t* from = &samples_[static_cast<size_t>(cursor_) * 2];
        for (size_t i = 0; i < run * 2; ++i) stereo[done * 2 + i] = static_cast<float>(from[i]) * scale;
        done += run;
        cursor_ += run;
    }
    return done;
}

size_t StreamSource::skip(size_t frames)
{
    const uint64_t length = lengthFrames();
    size_t done = 0;
    while (done < frames) {
        if (cursor_ >= length) {
            if (!loop_) break;
            cursor_ = loopStart_;
        }
        const size_t run = static_cast<size_t>(std::min<uint64_t>(frames - done, length - cursor_));
        done += run;
        cursor_ += run;
    }
    return done;
}

}  // namespace audio
