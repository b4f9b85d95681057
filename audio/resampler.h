#pragma once

#include <cmath>
#include <cstdint>

namespace audio {

struct StereoFrame {
    float left = 0.0f;
    float right = 0.0f;
};

// Reads a sound at a variable playback rate: four-point cubic (Catmull-Rom)
// interpolation over a sliding window of source frames. The read position
// moves in whole steps of 1/(outputRate * stepScale) frame, so a playback rate
// in whole hertz keeps the position exact to the frame however long it runs,
// and a rate that changes every frame still gives a continuous waveform.
class Resampler {
public:
    static constexpr uint64_t stepScale = 65536;

    explicit Resampler(uint32_t outputRate = 44100) : unitsPerFrame_(uint64_t{outputRate} * stepScale) {}

    // The step that moves the position by exactly one source frame.
    uint64_t unitsPerFrame() const { return unitsPerFrame_; }
    // The position step of one output frame at the given playback rate.
    uint64_t stepFor(double frequency) const { return static_cast<uint64_t>(std::llround(frequency * stepScale)); }

    // The sound at the current position.
    StereoFrame current() const
    {
        const float t = static_cast<float>(static_cast<double>(phase_) / static_cast<double>(unitsPerFrame_));
        return {interpolate(window_[0].left, window_[1].left, window_[2].left, window_[3].left, t),
                interpolate(window_[0].right, window_[1].right, window_[2].right, window_[3].right, t)};
    }

    // Moves on by one output frame; returns how many new source frames the
    // window needs pushed before the next current().
    uint32_t advance(uint64_t step)
    {
        phase_ += step;
        uint32_t whole = 0;
        while (phase_ >= unitsPerFrame_) {
            phase_ -= unitsPerFrame_;
            ++whole;
        }
        consumed_ += whole;
        return whole;
    }

    void push(StereoFrame frame)
    {
        window_[0] = window_[1];
        window_[1] = window_[2];
        window_[2] = window_[3];
        window_[3] = frame;
    }

    // Source frames passed, with the fraction into the next one.
    double position() const
    {
        return static_cast<double>(consumed_) + static_cast<double>(phase_) / static_cast<double>(unitsPerFrame_);
    }
    uint64_t wholeFrames() const { return consumed_; }

    // Empty window at source frame 0; push the first three frames next.
    void reset()
    {
        for (StereoFrame& f : window_) f = {};
        consumed_ = 0;
        phase_ = 0;
    }

    // Empty window at source frame `frame`, as reset() is at 0.
    void resetAt(uint64_t frame)
    {
        reset();
        consumed_ = frame;
    }

    static constexpr uint32_t framesToPrime = 3;

private:
    static float interpolate(float xm1, float x0, float x1, float x2, float t)
    {
        return x0 + 0.5f * t * (x1 - xm1 + t * (2.0f * xm1 - 5.0f * x0 + 4.0f * x1 - x2 + t * (3.0f * (x0 - x1) + x2 - xm1)));
    }

    uint64_t unitsPerFrame_;
    StereoFrame window_[4];   // window_[1] is the frame at the position
    uint64_t consumed_ = 0;
    uint64_t phase_ = 0;
};

}  // namespace audio
