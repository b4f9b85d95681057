/*
 * Converts between frame numbers, milliseconds and sound frames in 64-bit integers, apart from
 * positionMs, which goes through a double as the soundtrack's clock does.
 */
#include "capture/frame_timing.h"

namespace capture {

int32_t frameTimeMs(int64_t frame, int32_t fps, int32_t startMs)
{
    return startMs + static_cast<int32_t>(frame * 1000 / fps);
}

int64_t framesBefore(int32_t startMs, int32_t endMs, int32_t fps)
{
    if (endMs <= startMs) return 0;
    // The first n with floor(n * 1000 / fps) >= length is ceil(length * fps / 1000).
    const int64_t length = static_cast<int64_t>(endMs) - startMs;
    // Adding 999 rounds up: 100 ms at 60 fps gives 6999 / 1000 = 6 frames, the last at 83 ms.
    return (length * fps + 999) / 1000;
}

int64_t samplesThrough(int32_t timeMs, int32_t sampleRate)
{
    if (timeMs < 0) return 0;
    return static_cast<int64_t>(timeMs) * sampleRate / 1000 + 1;
}

int32_t positionMs(int64_t samples, int32_t sampleRate)
{
    const double seconds = static_cast<double>(samples) / sampleRate;
    return static_cast<int32_t>(seconds * 1000);
}

int64_t samplesBefore(int32_t timeMs, int32_t sampleRate)
{
    if (timeMs <= 0) return 0;
    return (static_cast<int64_t>(timeMs) * sampleRate + 999) / 1000;
}

}  // namespace capture
