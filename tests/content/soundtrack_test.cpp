#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRate = 44100;

// The start of every phase of the choreography, in seconds.
constexpr double kPhaseStarts[] = {
    0.0,  1.3,  2.5,  4.0,  5.3,  5.7,  5.95, 6.2,  6.6,  6.9,  7.9,  8.4,  8.9,
    9.6,  10.3, 11.3, 12.8, 14.6, 14.9, 15.3, 17.8, 18.6, 19.4, 20.0, 20.8, 21.4,
    21.7, 22.2, 22.5, 22.7, 23.0, 23.8, 25.2, 28.6, 29.6, 30.6, 32.5, 33.5, 50.9,
};

class Soundtrack : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::FILE* f = std::fopen(INVITE_BINARY_DIR "/data/data6.dat", "rb");
        ASSERT_NE(f, nullptr) << "the build writes data/data6.dat";
        for (int c; (c = std::fgetc(f)) != EOF;) bytes_.push_back(static_cast<char>(c));
        std::fclose(f);
        module_ = openmpt_module_create_from_memory2(bytes_.data(), bytes_.size(), nullptr, nullptr, nullptr,
                                                     nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override
    {
        if (module_) openmpt_module_destroy(module_);
    }

    // Mono mix of the next `seconds` of the song.
    std::vector<float> render(double seconds)
    {
        std::vector<float> mono;
        std::vector<float> stereo(2 * 4096);
        const size_t want = static_cast<size_t>(seconds * kRate);
        while (mono.size() < want) {
            const size_t frames = std::min<size_t>(4096, want - mono.size());
            const size_t got = openmpt_module_read_interleaved_float_stereo(module_, kRate, frames, stereo.data());
            if (got == 0) break;
            for (size_t i = 0; i < got; ++i) mono.push_back(0.5f * (stereo[2 * i] + stereo[2 * i + 1]));
        }
        return mono;
    }

    std::vector<char> bytes_;
    openmpt_module* module_ = nullptr;
};

// In-place radix-2 FFT of n = 2^k complex values.
void fft(std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2 * 3.14159265358979323846 / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> z = 1;
            for (size_t k = 0; k < len / 2; ++k, z *= w) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * z;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// Onset strength: spectral flux, the summed rise of log magnitudes between
// 512-sample Hann frames 8 hops (11.6 ms) apart, one value every 64 samples
// (1.45 ms). Entry k compares the frame centred on sample k * 64 + 256 with
// the one 8 hops earlier, so a rise it shows happened halfway between the
// two centres.
constexpr size_t kFrame = 512, kHop = 64, kLag = 8;

std::vector<double> spectralFlux(const std::vector<float>& x)
{
    std::vector<double> window(kFrame);
    for (size_t i = 0; i < kFrame; ++i) window[i] = 0.5 - 0.5 * std::cos(2 * 3.14159265358979323846 * double(i) / double(kFrame));
    std::vector<std::vector<double>> spectra;
    std::vector<double> flux;
    std::vector<std::complex<double>> a(kFrame);
    for (size_t start = 0; start + kFrame <= x.size(); start += kHop) {
        for (size_t i = 0; i < kFrame; ++i) a[i] = x[start + i] * window[i];
        fft(a);
        std::vector<double> m(kFrame / 2);
        for (size_t k = 1; k < kFrame / 2; ++k) m[k] = std::log1p(100.0 * std::abs(a[k]));
        spectra.push_back(std::move(m));
        double sum = 0;
        if (spectra.size() > kLag) {
            const std::vector<double>& now = spectra.back();
            const std::vector<double>& before = spectra[spectra.size() - 1 - kLag];
            for (size_t k = 1; k < kFrame / 2; ++k) sum += std::max(0.0, now[k] - before[k]);
        }
        flux.push_back(sum);
    }
    return flux;
}

// How far the strongest onset near `seconds` stands out: the peak flux of
// the rises placed within 20 ms of it, over the median
// flux of the two seconds around it (the level of held notes).
double onsetContrastNear(const std::vector<double>& flux, double seconds)
{
    auto entryAt = [](double t) {
        const double centre = t * kRate + double(kLag * kHop) / 2;
        return static_cast<long>(std::lround((centre - double(kFrame) / 2) / double(kHop)));
    };
    const long lo = std::max(0L, entryAt(seconds - 0.020));
    const long hi = std::min(static_cast<long>(flux.size()) - 1, entryAt(seconds + 0.020));
    double peak = 0;
    for (long k = lo; k <= hi; ++k) peak = std::max(peak, flux[static_cast<size_t>(k)]);
    std::vector<double> around;
    const long from = std::max(0L, entryAt(seconds - 1.0));
    const long to = std::min(static_cast<long>(flux.size()), entryAt(seconds + 1.0));
    for (long k = from; k < to; ++k)
        around.push_back(flux[static_cast<size_t>(k)]);
    std::nth_element(around.begin(), around.begin() + static_cast<long>(around.size() / 2), around.end());
    return peak / (around[around.size() / 2] + 1e-9);
}

}  // namespace

TEST_F(Soundtrack, RowsLastFiftyMilliseconds)
{
    // Tick = 2.5 / BPM s, row = speed ticks: 3 x 2.5 / 150 = 50 ms, so every
    // phase start, a multiple of 50 ms, is the start of a row.
    EXPECT_EQ(openmpt_module_get_current_speed(module_), 3);
    EXPECT_EQ(openmpt_module_get_current_tempo(module_), 150);
    openmpt_module_set_position_seconds(module_, 15.3);
    EXPECT_EQ(openmpt_module_get_current_order(module_) * 64 + openmpt_module_get_current_row(module_), 306);
}

TEST_F(Soundtrack, EveryPhaseStartHasAnOnsetWithin20Ms)
{
    const std::vector<float> song = render(51.5);
    ASSERT_GE(song.size(), static_cast<size_t>(51.5 * kRate) - 1);
    const std::vector<double> flux = spectralFlux(song);
    for (double start : kPhaseStarts) {
        if (start == 0.0) {
            // The first hit rises out of silence.
            float early = 0;
            for (size_t i = 0; i < kRate / 50; ++i) early = std::max(early, std::fabs(song[i]));
            EXPECT_GT(early, 0.1f) << "the song starts with a hit";
            continue;
        }
        // Held notes and the groove's own steps between the moves stand at
        // 1 to 2.6 by this measure; every move's hit stands at 3.2 or more.
        const double contrast = onsetContrastNear(flux, start);
        EXPECT_GE(contrast, 3.0) << "no accent at " << start << " s";
    }
}

TEST_F(Soundtrack, PlaysOverNinetySecondsThenLoopsToItsStart)
{
    EXPECT_GE(openmpt_module_get_duration_seconds(module_), 90.0);
    // Played on past its end the song starts again from the top: the player
    // reports the position within one pass, so the demo's clock comes round
    // with it and the pictures stay with the music.
    openmpt_module_set_repeat_count(module_, -1);
    const double end = openmpt_module_get_duration_seconds(module_);
    openmpt_module_set_position_seconds(module_, end - 0.5);
    const std::vector<float> tail = render(1.025);
    EXPECT_EQ(tail.size(), static_cast<size_t>(1.025 * kRate));
    // 0.525 s past the end is halfway through row 10 of the first pattern.
    EXPECT_EQ(openmpt_module_get_current_order(module_), 0);
    EXPECT_EQ(openmpt_module_get_current_row(module_), 10);
}

TEST_F(Soundtrack, NeverClips)
{
    const std::vector<float> song = render(openmpt_module_get_duration_seconds(module_));
    float peak = 0;
    double sum = 0;
    for (float v : song) peak = std::max(peak, std::fabs(v)), sum += double(v) * v;
    EXPECT_LT(peak, 1.0f);
    EXPECT_GT(std::sqrt(sum / static_cast<double>(song.size())), 0.03) << "and is not whisper-quiet";
}
