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
    // Drops an unpaired last sample: five samples become two frames.
    samples.resize(samples.size() / 2 * 2);
    if (loopStart >= samples.size() / 2) loopStart = 0;
    return std::unique_ptr<StreamSource>(new StreamSource(rate, std::move(samples), loop, loopStart));
}

StreamSource::StreamSource(uint32_t rate, std::vector<int16_t> samples, bool loop, uint64_t loopStart)
    : rate_(rate), samples_(std::move(samples)), loop_(loop), loopStart_(loopStart)
{
}

namespace {

// Moves the cursor over up to frames frames, round to loopStart at the end
// where the stream loops, and hands each run on the way to take (its first
// frame, its length, the frames before it); returns the frames moved over.
template <class Take>
size_t walkFrames(uint64_t& cursor, uint64_t length, bool loop, uint64_t loopStart, size_t frames, Take take)
{
    size_t done = 0;
    while (done < frames) {
        if (cursor >= length) {
            if (!loop) break;
            cursor = loopStart;
        }
        const size_t run = static_cast<size_t>(std::min<uint64_t>(frames - done, length - cursor));
        take(cursor, run, done);
        done += run;
        cursor += run;
    }
    return done;
}

}  // namespace

size_t StreamSource::read(float* stereo, size_t frames)
{
    constexpr float scale = 1.0f / 32768.0f;
    return walkFrames(cursor_, lengthFrames(), loop_, loopStart_, frames, [&](uint64_t first, size_t run, size_t done) {
        const int16_t* from = &samples_[static_cast<size_t>(first) * 2];
        for (size_t i = 0; i < run * 2; ++i) stereo[done * 2 + i] = static_cast<float>(from[i]) * scale;
    });
}

size_t StreamSource::skip(size_t frames)
{
    return walkFrames(cursor_, lengthFrames(), loop_, loopStart_, frames, [](uint64_t, size_t, size_t) {});
}

}  // namespace audio
