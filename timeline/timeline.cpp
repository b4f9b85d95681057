#include "timeline/timeline.h"

#include <cmath>
#include <limits>

namespace timeline {

namespace {

constexpr float pi = 3.14159265358979f;
constexpr float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

float clamp01(float x) { return x < 0 ? 0.0f : (x > 1 ? 1.0f : x); }
float sq(float x) { return x * x; }
float ss(float x) { return x * x * (3 - 2 * x); }
float ss2(float x) { return ss(ss(x)); }

struct Key {
    float time;
    float value;
};

// One straight piece of a keyframed curve; 0 outside [a.time, b.time).
float keySegment(float x, Key a, Key b)
{
    if (x < a.time || x >= b.time) return 0;
    return a.value + (x - a.time) / (b.time - a.time) * (b.value - a.value);
}

// Right-multiplies m by a turn of -a about y: columns 0 and 2 mix, the rest stays.
void turnAboutY(float* m, float a)
{
    const float c = std::cos(a);
    const float s = std::sin(a);
    for (int r = 0; r < 3; ++r) {
        const float c0 = m[r];
        const float c2 = m[8 + r];
        m[r] = c * c0 + s * c2;
        m[8 + r] = c * c2 - s * c0;
    }
}

void setTurn(float* m, const float* from)
{
    for (int i = 0; i < 16; ++i) m[i] = from[i];
}

// Swings the camera about the world y axis through the origin by +a.
void orbitEye(TimelineState& s, float a)
{
    const float c = std::cos(a);
    const float n = std::sin(a);
    const base::Vec3 e = s.eye;
    s.eye.x = c * e.x + n * e.z;
    s.eye.z = c * e.z - n * e.x;
}

// model1 rises out of the floor, bounces up to a sharp peak and settles at 6.
float dropCurveModel1(float T)
{
    float y = 0;
    if (T < 0.2f) y += 60 * T - 16;
    y += keySegment(T, {0.2f, -4}, {0.4f, 8});
    y += keySegment(T, {0.4f, 8}, {0.6f, -4});
    if (T >= 0.6f && T < 1) y += 25 * (T - 0.6f) - 4;
    if (T >= 1) y += 6;
    return y;
}

// model3 rises with model1 but makes a smooth, lower hop where model1 peaks.
float dropCurveModel3(float T)
{
    float y = 0;
    if (T < 0.2f) y += T / 0.2f * 12 - 16;
    if (T >= 0.2f && T < 0.6f) {
        const float l = (T - 0.2f) / 0.4f;
        y += -4 + 24 * l * (1 - l);
    }
    if (T >= 0.6f && T < 1) y += -4 + (T - 0.6f) / 0.4f * 10;
    if (T >= 1) y += 6;
    return y;
}

// What a phase sees: its local time T, its weight u = clamp(T / L), its
// length and model3's height h.
struct Local {
    float T;
    float u;
    float length;
    float h;
    bool complete() const { return T >= length; }
};

struct Phase {
    float length;   // seconds to the next phase's start
    void (*run)(TimelineState& s, const Local& k);
};

constexpr float openEnded = std::numeric_limits<float>::infinity();

// The choreography, in order; the comment is the phase's start in seconds.
const Phase phases[39] = {
    /*  0  0.0  */ {1.3f, [](TimelineState& s, const Local& k) { s.greyAlpha = k.u; }},
    /*  1  1.3  */ {1.2f, [](TimelineState& s, const Local& k) { s.logoAlpha = sq(k.u); }},
    /*  2  2.5  */ {1.5f, [](TimelineState& s, const Local& k) { s.logoTitledAlpha = sq(k.u); }},
    /*  3  4.0  */ {1.3f, [](TimelineState& s, const Local& k) {
        s.greyAlpha = 0;
        s.logoAlpha = 0;
        s.logoTitledAlpha = sq(1 - k.u);
        s.eye = {8, -8, 0};
        s.showModel1 = true;
        s.showSky = true;
    }},
    /*  4  5.3  */ {0.4f, [](TimelineState& s, const Local& k) { s.eye = {8 - 7.2f * k.u, 4 * k.u - 8, 0}; }},
    /*  5  5.7  */ {0.25f, [](TimelineState& s, const Local& k) {
        setTurn(s.model1Turn, identity);
        turnAboutY(s.model1Turn, pi / 2 * ss2(k.u));
    }},
    /*  6  5.95 */ {0.25f, [](TimelineState& s, const Local& k) { turnAboutY(s.model1Turn, -pi / 2 * ss2(k.u)); }},
    /*  7  6.2  */ {0.4f, [](TimelineState& s, const Local& k) {
        s.eye = {0.8f + 15.2f * k.u, 4 * k.u - 4, 16 * k.u};
    }},
    /*  8  6.6  */ {0.3f, [](TimelineState& s, const Local& k) { s.model1Pos = {0, -16 * k.u, 0}; }},
    /*  9  6.9  */ {1.0f, [](TimelineState& s, const Local& k) {
        // Keyframed in unclamped local time; both curves end at 6.
        s.showModel3 = true;
        s.model1Pos.y = dropCurveModel1(k.T);
        s.model3Pos.y = dropCurveModel3(k.T);
    }},
    /* 10  7.9  */ {0.5f, [](TimelineState& s, const Local& k) {
        s.model3Follows = true;
        turnAboutY(s.model1Turn, -pi * ss2(k.u));
    }},
    /* 11  8.4  */ {0.5f, [](TimelineState& s, const Local& k) { turnAboutY(s.model1Turn, -pi * ss2(k.u)); }},
    /* 12  8.9  */ {0.7f, [](TimelineState& s, const Local& k) { s.model1Pos.z = 4 * sq(1 - sq(sq(1 - k.u))); }},
    /* 13  9.6  */ {0.7f, [](TimelineState& s, const Local& k) { s.model1Pos.z += 4 * sq(1 - sq(sq(1 - k.u))); }},
    /* 14 10.3  */ {1.0f, [](TimelineState& s, const Local& k) {
        const float q = sq(1 - k.u);
        s.model1Pos.z += 64 * q - 64;
        s.target.z = (64 * q - 64) / 4;
    }},
    /* 15 11.3  */ {1.5f, [](TimelineState& s, const Local& k) {
        s.eye = {12, 0, 12 - 16 * k.u};
        s.target = {0, 0, 0};
        s.model1Pos = {0, 0, 0};
        s.skySpin = true;
    }},
    /* 16 12.8  */ {1.8f, [](TimelineState& s, const Local& k) {
        s.eye = {2, 20, 8 - 16 * ss2(k.u)};
        s.target = {0, 0, 0};
        s.model1Pos = {0, 0, 0};
    }},
    /* 17 14.6  */ {0.3f, [](TimelineState& s, const Local& k) {
        const float e = ss(k.u);
        s.eye = {2 + 6 * e, 20 - 16 * e, -8 + e};
    }},
    /* 18 14.9  */ {0.4f, [](TimelineState&, const Local&) {}},   // a hold
    /* 19 15.3  */ {2.5f, [](TimelineState& s, const Local& k) {
        s.showModel1 = false;
        s.showModel3 = false;
        s.skySpin = false;
        s.showBoard = true;
        s.eye = {2 + 10 * k.u, 2 + 10 * k.u, 80 - 68 * k.u};
        s.target = base::Vec3{s.eye.x - 1, s.eye.y - 10, s.eye.z - 1} * (1 - sq(sq(sq(k.u))));
    }},
    /* 20 17.8  */ {0.8f, [](TimelineState& s, const Local& k) { orbitEye(s, pi / 4 * (1 - sq(1 - k.u))); }},
    /* 21 18.6  */ {0.8f, [](TimelineState& s, const Local& k) { orbitEye(s, pi / 4 * ss(k.u)); }},
    /* 22 19.4  */ {0.6f, [](TimelineState& s, const Local& k) {
        const float e = ss(k.u);
        s.eye = s.eye * (1 + e / 4);
        orbitEye(s, pi / 4 * e);
        s.target = {0, 2 * e, 0};
    }},
    /* 23 20.0  */ {0.8f, [](TimelineState& s, const Local& k) {
        s.showModel1 = true;
        s.showModel3 = true;
        s.model1Pos = {0, 8, 64 * sq(1 - k.u)};
    }},
    /* 24 20.8  */ {0.6f, [](TimelineState& s, const Local& k) { turnAboutY(s.model1Turn, pi / 2 * ss2(k.u)); }},
    /* 25 21.4  */ {0.3f, [](TimelineState& s, const Local& k) {
        // model1 lands on model3, which then stays where it was landed on.
        s.model1Pos.y = 8 + (k.h - 8) * sq(k.u);
        if (k.complete()) {
            s.model3Pos = s.model1Pos;
            setTurn(s.model3Turn, s.model1Turn);
            s.model3Follows = false;
        }
    }},
    /* 26 21.7  */ {0.5f, [](TimelineState& s, const Local& k) { s.model1Pos.y = k.h + k.u * (12 - k.h); }},
    /* 27 22.2  */ {0.3f, [](TimelineState& s, const Local& k) {
        s.model1Pos.y = 12 + (k.h - 12) * sq(k.u);
        if (k.complete()) s.model3Follows = true;
    }},
    /* 28 22.5  */ {0.2f, [](TimelineState& s, const Local& k) {
        // model1 presses model3 down to three quarters of its height.
        s.model1Pos.y = k.h + sq(k.u) * (0.75f * k.h - k.h);
        if (k.complete()) {
            s.model3Pos = s.model1Pos;
            setTurn(s.model3Turn, s.model1Turn);
            s.model3Follows = false;
        }
    }},
    /* 29 22.7  */ {0.3f, [](TimelineState& s, const Local& k) {
        s.model1Pos.y = 0.75f * k.h + sq(k.u) * (8 - 0.75f * k.h);
    }},
    /* 30 23.0  */ {0.8f, [](TimelineState& s, const Local& k) { s.model1Pos = {64 * sq(sq(k.u)), 8, 0}; }},
    /* 31 23.8  */ {1.4f, [](TimelineState& s, const Local& k) {
        s.showBoard = false;
        s.showModel3 = false;
        s.skySpin = true;
        s.eye = {2, 20, 16 * ss2(k.u) - 8};
        s.target = {0, 0, 0};
        s.model1Pos = {0, 0, 0};
    }},
    /* 32 25.2  */ {3.4f, [](TimelineState& s, const Local& k) {
        const float p = sq(k.u);
        s.showModel1 = false;
        s.skySpin = false;
        s.showModel5 = true;
        s.eye = {0, 11 * p - 3, 5 * p + 3};
        s.target = {0, s.eye.y + 0.2f - 1.2f * p, s.eye.z - 1};
    }},
    /* 33 28.6  */ {1.0f, [](TimelineState& s, const Local& k) {
        s.showModel1 = true;
        setTurn(s.model1Turn, identity);
        s.model1Pos = {0, 6 - 6 * sq(sq(k.u)), 0};
        if (k.complete()) s.model5Follows = true;
    }},
    /* 34 29.6  */ {1.0f, [](TimelineState& s, const Local& k) { s.model1Pos.y = 8 * sq(k.u); }},
    /* 35 30.6  */ {1.9f, [](TimelineState& s, const Local& k) {
        s.eye = {2, 20, 8 - 8 * ss(k.u)};
        s.target = {0, 0, 0};
        s.model1Pos = {0, 0, 0};
        s.skySpin = true;
    }},
    /* 36 32.5  */ {1.0f, [](TimelineState& s, const Local& k) {
        const float q = 1 - sq(sq(1 - k.u));
        s.showBoard = true;
        s.showModel3 = true;
        s.skySpin = false;
        s.eye = {2.5f + 12.5f * k.u, 2.5f + 12.5f * k.u, 100 - 85 * k.u};
        s.target = {0, 0, 0};
        s.model1Pos = {0, 16 + (k.h - 16) * sq(sq(sq(sq(q)))), 64 - 64 * q};
        if (k.complete()) {
            // model5 stays where model1 set it down; the letters start there.
            s.model5Pos = s.model1Pos;
            setTurn(s.model5Turn, identity);
            s.model5Follows = false;
        }
    }},
    /* 37 33.5  */ {17.4f, [](TimelineState& s, const Local& k) {
        s.eye = s.eye * (1 + k.u / 4);
        orbitEye(s, 4 * pi * std::pow(k.u, 1.5f));
        s.model1Pos.y = k.h + sq(k.u) * (1000 - k.h);
        s.captionTable = 1;
    }},
    /* 38 50.9  */ {openEnded, [](TimelineState& s, const Local& k) {
        orbitEye(s, 2 * pi / 7 * k.T);
        s.captionTable = 2;
    }},
};

}  // namespace

TimelineState evaluateTimeline(int32_t timeMs, float h)
{
    const float t = static_cast<float>(timeMs) * 0.001f;
    TimelineState s;
    s.showOverlay = t < 5.3f;

    // Every phase that has begun is replayed in order, each on its own local
    // time: subtracting each length in turn leaves the time since the phase's
    // start, and the first negative one is a phase still to come.
    float T = t;
    for (int i = 0; i < 39; ++i) {
        if (i > 0) T -= phases[i - 1].length;
        if (T < 0) break;
        const float length = phases[i].length;
        phases[i].run(s, Local{T, clamp01(T * (1.0f / length)), length, h});
    }
    // Negative while a phase is awaited: the sky spin counts up to that start.
    s.phaseTime = T;
    return s;
}

}  // namespace timeline
