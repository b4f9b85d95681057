#pragma once

#include <cstdint>

namespace capture {

// The capture's clock. Frame n shows demo time start + floor(n * 1000 / fps)
// ms, and the soundtrack is advanced to exactly that time before the frame
// is drawn, so the play position the scene reads is the frame's time.

int32_t frameTimeMs(int64_t frame, int32_t fps, int32_t startMs);

// Frames whose time lies in [startMs, endMs).
int64_t framesBefore(int32_t startMs, int32_t endMs, int32_t fps);

// Sound frames (one sample per channel) to pull from time 0 so that the play
// position, samples / rate seconds, is just past timeMs: every sample that
// starts at or before timeMs, that is floor(timeMs * rate / 1000) + 1. The
// position then lies in (timeMs, timeMs + 1000 / rate] ms, at least a tenth
// of a sample clear of both ends, so truncating it to whole milliseconds
// gives timeMs whatever rounding the conversion to seconds does.
int64_t samplesThrough(int32_t timeMs, int32_t sampleRate);

// The whole milliseconds of a play position of that many sound frames, as
// the soundtrack's clock reads it (seconds as a double, times 1000,
// truncated).
int32_t positionMs(int64_t samples, int32_t sampleRate);

// Sound frames whose start lies before timeMs: ceil(timeMs * rate / 1000).
// The soundtrack file of a range [start, end) holds the sound frames from
// samplesBefore(start) up to samplesBefore(end).
int64_t samplesBefore(int32_t timeMs, int32_t sampleRate);

}  // namespace capture
