#include "chip_instruments.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kCycle = 64;              // samples per cycle of the tonal waves
constexpr double kDrumRate = 33452.0;   // 4 x 8363: drums play at their own rate on C-4
constexpr double kAmp = 15000.0;

int16_t clip16(double v)
{
    if (v > 32767) return 32767;
    if (v < -32768) return -32768;
    return static_cast<int16_t>(std::lround(v));
}

// Relative note and finetune that make a loop of `cycle` samples sound at
// concert pitch (A-4 = 440 Hz) on its own note name.
void tune(XmSample& s, int cycle)
{
    const double semitones = 12.0 * std::log2(440.0 * cycle / 8363.0) - 9.0;
    const int whole = static_cast<int>(std::floor(semitones + 0.5));
    s.relativeNote = static_cast<int8_t>(whole);
    s.finetune = static_cast<int8_t>(std::lround((semitones - whole) * 128.0));
}

XmSample loopOf(std::vector<int16_t> data, int cycle)
{
    XmSample s;
    s.loopStart = 0;
    s.loopLength = static_cast<uint32_t>(data.size());
    s.data = std::move(data);
    tune(s, cycle);
    return s;
}

// One cycle of a pulse, levelled so that it has no DC: a narrow pulse is a
// short high spike over a slightly low floor, as a chip's output capacitor
// leaves it.
void pulseCycle(std::vector<int16_t>& out, double duty)
{
    const int high = std::max(1, static_cast<int>(std::lround(duty * kCycle)));
    const double share = double(high) / kCycle;
    for (int i = 0; i < kCycle; ++i) out.push_back(clip16(kAmp * ((i < high ? 1.0 : 0.0) - share) * 2.0));
}

XmSample pulse(double duty)
{
    std::vector<int16_t> d;
    pulseCycle(d, duty);
    return loopOf(d, kCycle);
}

// A pulse whose duty runs 8% -> 50% -> 8% over 256 cycles: the classic
// sweeping lead, its speed following the pitch.
XmSample sweptPulse()
{
    constexpr int cycles = 256;
    std::vector<int16_t> d;
    for (int k = 0; k < cycles; ++k) {
        const double duty = 0.08 + 0.42 * (0.5 - 0.5 * std::cos(2 * kPi * k / cycles));
        pulseCycle(d, duty);
    }
    return loopOf(d, kCycle);
}

// A triangle in 16 steps, as the old sound chips made it.
XmSample steppedTriangle()
{
    std::vector<int16_t> d(kCycle);
    for (int i = 0; i < kCycle; ++i) {
        const double tri = i < kCycle / 2 ? -1 + 4.0 * i / kCycle : 3 - 4.0 * i / kCycle;
        const double step = std::floor((tri + 1) * 7.5 + 0.5) / 7.5 - 1;
        d[i] = clip16(step * kAmp * 1.3);
    }
    return loopOf(d, kCycle);
}

struct Lfsr {
    uint32_t state = 0x7fff;
    double next()
    {
        const uint32_t bit = (state ^ (state >> 1)) & 1;
        state = (state >> 1) | (bit << 14);
        return (state & 1) ? 1.0 : -1.0;
    }
};

// One-shot drum: a pitch-falling tone plus noise, each with its own decay.
XmSample drum(double seconds, double f0, double f1, double pitchTau, double toneTau, double toneLevel,
              double noiseTau, double noiseLevel, int noiseHold, double highpass)
{
    XmSample s;
    const int n = static_cast<int>(seconds * kDrumRate);
    Lfsr noise;
    double phase = 0, held = 0, previous = 0, filtered = 0;
    for (int i = 0; i < n; ++i) {
        const double t = i / kDrumRate;
        const double f = f1 + (f0 - f1) * std::exp(-t / pitchTau);
        phase += f / kDrumRate;
        const double tri = 4 * std::fabs(phase - std::floor(phase + 0.5)) - 1;   // triangle, chip style
        if (i % noiseHold == 0) held = noise.next();
        // A one-pole high-pass thins the noise for hats and cymbals.
        filtered = highpass * (filtered + held - previous);
        previous = held;
        const double noisePart = highpass > 0 ? filtered : held;
        const double attack = std::fmin(1.0, t / 0.0015);   // no click at the very start
        const double v = attack * (toneLevel * tri * std::exp(-t / toneTau) +
                                   noiseLevel * noisePart * std::exp(-t / noiseTau));
        s.data.push_back(clip16(v * kAmp * 2.2));
    }
    s.relativeNote = 24;   // C-4 plays at kDrumRate
    return s;
}

// Three quick noise bursts and a tail, thinned: a hand clap.
XmSample clap()
{
    XmSample s;
    const int n = static_cast<int>(0.25 * kDrumRate);
    Lfsr noise;
    double previous = 0, filtered = 0;
    for (int i = 0; i < n; ++i) {
        const double t = i / kDrumRate;
        const double x = noise.next();
        filtered = 0.7 * (filtered + x - previous);
        previous = x;
        double level = std::exp(-std::fmod(t, 0.011) / 0.003);
        if (t >= 0.033) level = std::exp(-(t - 0.033) / 0.06);
        s.data.push_back(clip16(filtered * level * kAmp * 3.2));
    }
    s.relativeNote = 24;
    return s;
}

XmSample noiseLoop()
{
    std::vector<int16_t> d;
    Lfsr noise;
    for (int i = 0; i < 16384; ++i) d.push_back(clip16(noise.next() * kAmp * 0.8));
    XmSample s = loopOf(d, kCycle);
    return s;
}

XmInstrument instrument(const char* name, XmSample sample, uint8_t panning,
                        std::vector<XmEnvelopePoint> envelope = {}, int sustain = -1, uint16_t fadeout = 0)
{
    XmInstrument ins;
    ins.name = name;
    ins.sample = std::move(sample);
    ins.sample.panning = panning;
    ins.volumeEnvelope = std::move(envelope);
    ins.sustainPoint = sustain;
    ins.fadeout = fadeout;
    return ins;
}

}  // namespace

std::vector<XmInstrument> makeChipInstruments()
{
    std::vector<XmInstrument> set;
    // Drums (ticks are 1/60 s at the song's tempo).
    set.push_back(instrument("kick", drum(0.30, 190, 42, 0.030, 0.11, 1.0, 0.008, 0.35, 2, 0), 128));
    set.push_back(instrument("snare", drum(0.28, 240, 150, 0.03, 0.05, 0.55, 0.085, 0.75, 1, 0), 120));
    set.push_back(instrument("hat", drum(0.06, 0, 0, 1, 1, 0, 0.014, 0.9, 1, 0.55), 96));
    set.push_back(instrument("ohat", drum(0.30, 0, 0, 1, 1, 0, 0.09, 0.8, 1, 0.6), 160));
    set.push_back(instrument("crash", drum(1.8, 0, 0, 1, 1, 0, 0.55, 0.8, 2, 0.7), 150));
    set.push_back(instrument("tom", drum(0.35, 300, 110, 0.06, 0.14, 1.0, 0.03, 0.5, 2, 0), 110));
    set.push_back(instrument("clap", clap(), 140));
    // Tonal voices.
    set.push_back(instrument("bass", steppedTriangle(), 128, {{0, 64}, {6, 52}, {30, 40}}, 2, 0x0800));
    set.push_back(instrument("lead", sweptPulse(), 104, {{0, 40}, {2, 64}, {14, 50}, {90, 40}}, 3, 0x0300));
    set.push_back(instrument("arp", pulse(0.125), 176, {{0, 64}, {5, 34}, {14, 12}, {30, 0}}));
    set.push_back(instrument("stab", pulse(0.25), 128, {{0, 64}, {4, 50}, {24, 18}, {50, 0}}));
    set.push_back(instrument("pad", pulse(0.5), 84, {{0, 0}, {30, 36}, {60, 30}}, 2, 0x0100));
    set.push_back(instrument("echo", sweptPulse(), 176, {{0, 40}, {2, 64}, {14, 50}, {90, 40}}, 3, 0x0300));
    set.push_back(instrument("pbass", pulse(0.25), 128, {{0, 64}, {8, 40}, {40, 30}}, 2, 0x0800));
    set.push_back(instrument("riser", noiseLoop(), 128, {{0, 0}, {100, 40}, {150, 64}}, 2, 0x0200));
    // Leads get a delayed vibrato, the pad a slow one.
    for (XmInstrument& ins : set) {
        if (ins.name == "lead" || ins.name == "echo") {
            ins.vibratoType = 0, ins.vibratoSweep = 48, ins.vibratoDepth = 5, ins.vibratoRate = 22;
        }
        if (ins.name == "pad") ins.vibratoType = 0, ins.vibratoSweep = 80, ins.vibratoDepth = 3, ins.vibratoRate = 12;
    }
    return set;
}

int chipInstrumentNumber(const std::vector<XmInstrument>& instruments, const std::string& name)
{
    for (size_t i = 0; i < instruments.size(); ++i)
        if (instruments[i].name == name) return static_cast<int>(i) + 1;
    return 0;
}
