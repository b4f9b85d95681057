#pragma once

// Small sound files for audio tests and benchmarks, made on the spot: a
// tone written through the sound file library, and a one-pattern tracker
// module with a looped square-wave sample. Header only, so the benchmarks
// can use it too.

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace soundfiles {

// A file name in the run's own temporary folder.
inline std::string tempPath(const std::string& name) { return testTempPath(name); }

struct Tone {
    int rate = 44100;
    int channels = 2;
    int64_t frames = 88200;
    double hz = 1000.0;
    double amplitude = 0.5;
    int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
};

// A sine tone from phase 0; every channel the same. False when the library
// cannot write that format.
inline bool writeTone(const std::string& path, const Tone& tone)
{
    SF_INFO info{};
    info.samplerate = tone.rate;
    info.channels = tone.channels;
    info.format = tone.format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    std::vector<float> frame(static_cast<size_t>(tone.channels));
    const double pi = std::acos(-1.0);
    bool ok = true;
    for (int64_t i = 0; i < tone.frames && ok; ++i) {
        const double v = tone.amplitude * std::sin(2.0 * pi * tone.hz * static_cast<double>(i) / tone.rate);
        for (float& s : frame) s = static_cast<float>(v);
        ok = sf_writef_float(file, frame.data(), 1) == 1;
    }
    return sf_close(file) == 0 && ok;
}

inline bool writeBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// The square wave of the module's only sample: 16 bytes up, 16 down, looped.
constexpr int squareSampleBytes = 32;
// Amiga period of the note both channels play (C-3).
constexpr int squarePeriod = 214;
// The pitch heard: the PAL Amiga clock over the period, over the sample length.
constexpr double squareHz = 3546895.0 / squarePeriod / squareSampleBytes;
// One pattern of 64 rows at speed 6, tempo 125: 64 * 6 ticks of 20 ms.
constexpr double squareModuleSeconds = 7.68;

// A four-channel ProTracker module: one pattern, one sample; its first row
// starts the square note on the two front channels (one left, one right),
// and the note sounds to the end of the pattern.
inline std::vector<unsigned char> squareModule()
{
    std::vector<unsigned char> m(1084 + 1024 + squareSampleBytes, 0);
    const char title[] = "square test";
    for (size_t i = 0; i + 1 < sizeof title; ++i) m[i] = static_cast<unsigned char>(title[i]);
    unsigned char* sample = &m[20];   // first of 31 sample headers of 30 bytes
    const char name[] = "square";
    for (size_t i = 0; i + 1 < sizeof name; ++i) sample[i] = static_cast<unsigned char>(name[i]);
    const int words = squareSampleBytes / 2;
    sample[22] = 0;                                    // length in words, big-endian
    sample[23] = static_cast<unsigned char>(words);
    sample[24] = 0;                                    // finetune
    sample[25] = 64;                                   // volume
    sample[26] = 0;                                    // loop start in words
    sample[27] = 0;
    sample[28] = 0;                                    // loop length in words
    sample[29] = static_cast<unsigned char>(words);
    m[950] = 1;     // song length: one position
    m[951] = 127;   // restart byte
    m[952] = 0;     // position 0 plays pattern 0
    m[1080] = 'M';
    m[1081] = '.';
    m[1082] = 'K';
    m[1083] = '.';
    for (int channel = 0; channel < 2; ++channel) {
        unsigned char* cell = &m[1084 + channel * 4];   // row 0
        cell[0] = static_cast<unsigned char>(((1 & 0xF0)) | ((squarePeriod >> 8) & 0x0F));
        cell[1] = static_cast<unsigned char>(squarePeriod & 0xFF);
        cell[2] = static_cast<unsigned char>((1 & 0x0F) << 4);   // sample 1, no effect
        cell[3] = 0;
    }
    unsigned char* data = &m[1084 + 1024];
    for (int i = 0; i < squareSampleBytes; ++i) data[i] = static_cast<unsigned char>(i < squareSampleBytes / 2 ? 64 : -64);
    return m;
}

inline bool writeSquareModule(const std::string& path) { return writeBytes(path, squareModule()); }

// The pitch of one channel of interleaved stereo, from the rising zero
// crossings between two frames, placed to a fraction of a frame: the mean
// pitch from the first crossing to the last, whose middle lands in *middle.
// 0 when fewer than two crossings fall inside.
inline double pitchHz(const std::vector<float>& stereo, size_t firstFrame, size_t endFrame, double rate, int side = 0,
                      double* middle = nullptr)
{
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    for (size_t i = firstFrame + 1; i < endFrame; ++i) {
        const float a = stereo[(i - 1) * 2 + static_cast<size_t>(side)];
        const float b = stereo[i * 2 + static_cast<size_t>(side)];
        if (a < 0.0f && b >= 0.0f) {
            const double t = static_cast<double>(i - 1) + static_cast<double>(-a / (b - a));
            if (first < 0.0) first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    if (middle) *middle = (first + last) / 2;
    return (crossings - 1) * rate / (last - first);
}

inline double rms(const std::vector<float>& stereo, size_t firstFrame, size_t endFrame)
{
    double sum = 0.0;
    for (size_t i = firstFrame * 2; i < endFrame * 2; ++i) sum += static_cast<double>(stereo[i]) * stereo[i];
    return endFrame > firstFrame ? std::sqrt(sum / static_cast<double>((endFrame - firstFrame) * 2)) : 0.0;
}

}  // namespace soundfiles
