/*
 * Checks that timeline::evaluateTimeline, given a time in milliseconds and a height, returns the
 * right TimelineState: at hand-picked moments, at the rows of a computed table, on a repeated call
 * with another time in between, and at each millisecond from 0 to 70000. Whole-state comparisons
 * go through fieldsOf, which flattens a state into named floats, so that a failure names the field
 * that differs. The cases sit in static tables that the test bodies loop over, so a change of
 * timing usually means a change of rows here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "timeline/timeline.h"

namespace {

constexpr float h = 2.0f;   // model3's height, where model1 lands

// The name is both the label in a failure message and the key that expectSameState's exceptions
// are matched against, such as "eye.x" or "model1Turn[5]".
struct Field {
    std::string name;
    float value;
};

// Every field of the state as a number, for whole-state comparisons.
std::vector<Field> fieldsOf(const timeline::TimelineState& s)
{
    // The pushes come in the same order for any state, so two lists can be compared index by
    // index. A state field not added here is compared neither by expectSameState nor by the
    // formula table.
    std::vector<Field> f;
    auto vec = [&](const char* name, base::Vec3 v) {
        f.push_back({std::string(name) + ".x", v.x});
        f.push_back({std::string(name) + ".y", v.y});
        f.push_back({std::string(name) + ".z", v.z});
    };
    auto mat = [&](const char* name, const float* m) {
        for (int i = 0; i < 16; ++i) f.push_back({std::string(name) + "[" + std::to_string(i) + "]", m[i]});
    };
    // A flag becomes 1 or 0, so a wrong one is off by 1, far beyond the formula table's tolerance
    // of 2e-5 for such values.
    auto flag = [&](const char* name, bool b) { f.push_back({name, b ? 1.0f : 0.0f}); };
    vec("eye", s.eye);
    vec("target", s.target);
    vec("model1Pos", s.model1Pos);
    mat("model1Turn", s.model1Turn);
    vec("model3Pos", s.model3Pos);
    mat("model3Turn", s.model3Turn);
    flag("model3Follows", s.model3Follows);
    vec("model5Pos", s.model5Pos);
    mat("model5Turn", s.model5Turn);
    flag("model5Follows", s.model5Follows);
    f.push_back({"greyAlpha", s.greyAlpha});
    f.push_back({"logoAlpha", s.logoAlpha});
    f.push_back({"logoTitledAlpha", s.logoTitledAlpha});
    flag("showOverlay", s.showOverlay);
    flag("showSky", s.showSky);
    flag("showBoard", s.showBoard);
    flag("showModel1", s.showModel1);
    flag("showModel3", s.showModel3);
    flag("showModel5", s.showModel5);
    flag("skySpin", s.skySpin);
    f.push_back({"phaseTime", s.phaseTime});
    f.push_back({"captionTable", static_cast<float>(s.captionTable)});
    return f;
}

// Exact equality of every field except those named in `except`.
void expectSameState(const timeline::TimelineState& a, const timeline::TimelineState& b, const std::vector<std::string>& except = {})
{
    const std::vector<Field> fa = fieldsOf(a);
    const std::vector<Field> fb = fieldsOf(b);
    for (size_t i = 0; i < fa.size(); ++i) {
        bool skipped = false;
        // Names must match in full: "eye.x" exempts one coordinate, while "eye" would exempt
        // nothing.
        for (const std::string& name : except) skipped = skipped || fa[i].name == name;
        if (!skipped) {
            EXPECT_EQ(fa[i].value, fb[i].value) << fa[i].name;
        }
    }
}

void expectNear(base::Vec3 actual, base::Vec3 expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// What must hold before the scene appears: no sky, board or model, and the camera still at its
// zero start.
void expectNothing3D(const timeline::TimelineState& s)
{
    EXPECT_FALSE(s.showSky || s.showBoard || s.showModel1 || s.showModel3 || s.showModel5);
    EXPECT_EQ(s.eye, (base::Vec3{0, 0, 0}));
    EXPECT_EQ(s.target, (base::Vec3{0, 0, 0}));
}

timeline::TimelineState startStateWithOverlay()
{
    timeline::TimelineState s;
    s.showOverlay = true;
    return s;
}

// The check is a plain function pointer, so the lambdas in the table cannot capture; they can use
// h because it is a constant at namespace scope.
struct Moment {
    int32_t timeMs;
    void (*check)(const timeline::TimelineState& s);
};

const Moment moments[] = {
    {-500, [](const timeline::TimelineState& s) {
         // No phase has begun: the start values, the overlay at zero opacity.
         expectSameState(s, startStateWithOverlay(), {"phaseTime"});
         EXPECT_FLOAT_EQ(s.phaseTime, -0.5f);
     }},
    {0, [](const timeline::TimelineState& s) {
         expectSameState(s, startStateWithOverlay(), {"phaseTime"});
         EXPECT_NEAR(s.phaseTime, -1.3f, 1e-6f);   // waiting for the logo
     }},
    {3990, [](const timeline::TimelineState& s) {
         EXPECT_FLOAT_EQ(s.greyAlpha, 1);
         EXPECT_FLOAT_EQ(s.logoAlpha, 1);
         // A squared ramp, 10 ms before its end: 1.49 of 1.5 s have passed, giving 0.98671. A
         // linear ramp would give 0.99333, well outside the tolerance.
         EXPECT_NEAR(s.logoTitledAlpha, (1.49f / 1.5f) * (1.49f / 1.5f), 1e-5f);
         EXPECT_TRUE(s.showOverlay);
         expectNothing3D(s);
     }},
    {4050, [](const timeline::TimelineState& s) {
         EXPECT_EQ(s.greyAlpha, 0);
         EXPECT_EQ(s.logoAlpha, 0);
         // The same kind of square on the way out, over the 1300 ms from 4000 to the overlay's end
         // at 5300: 1250 / 1300 is left, and its square is 0.92456.
         EXPECT_NEAR(s.logoTitledAlpha, 0.92456f, 1e-4f);
         EXPECT_EQ(s.eye, (base::Vec3{8, -8, 0}));
         EXPECT_TRUE(s.showSky && s.showModel1 && s.showOverlay);
         EXPECT_FALSE(s.showModel3 || s.showBoard || s.showModel5);
     }},
    {5350, [](const timeline::TimelineState& s) {
         EXPECT_FALSE(s.showOverlay);
         expectNear(s.eye, {7.1f, -7.5f, 0}, 1e-4f);
     }},
    {6200, [](const timeline::TimelineState& s) {
         // Swung out and back: the identity again.
         for (int i = 0; i < 16; ++i) EXPECT_NEAR(s.model1Turn[i], i % 5 == 0 ? 1.0f : 0.0f, 1e-6f) << i;
     }},
    {7400, [](const timeline::TimelineState& s) {
         // Halfway between 6900, where model3 appears, and 7900, where it begins to follow.
         EXPECT_TRUE(s.showModel3);
         EXPECT_NEAR(s.model1Pos.y, 2.0f, 1e-4f);   // on the straight way down from the sharp peak
         EXPECT_NEAR(s.model3Pos.y, 0.5f, 1e-4f);   // on the smooth hop
         EXPECT_EQ(s.model1Pos.x, 0);
         EXPECT_EQ(s.model1Pos.z, 0);
         EXPECT_FALSE(s.model3Follows);
     }},
    {12000, [](const timeline::TimelineState& s) {
         EXPECT_TRUE(s.skySpin);
         // Negative because it counts up to the next phase start: 12000 - 12800 is -800 ms. The
         // 14950 row works the same way towards 15300.
         EXPECT_NEAR(s.phaseTime, -0.8f, 1e-5f);
     }},
    {14950, [](const timeline::TimelineState& s) {
         expectNear(s.eye, {8, 4, -7}, 1e-5f);
         EXPECT_TRUE(s.skySpin);
         EXPECT_NEAR(s.phaseTime, -0.35f, 1e-5f);
     }},
    {21800, [](const timeline::TimelineState& s) {
         EXPECT_EQ(s.model3Pos, (base::Vec3{0, h, 0}));
         for (int i = 0; i < 16; ++i) EXPECT_EQ(s.model3Turn[i], s.model1Turn[i]) << i;
         EXPECT_NEAR(s.model3Turn[8], -1.0f, 1e-5f);   // a quarter turn: column 2 now points along -x
         EXPECT_FALSE(s.model3Follows);
     }},
    {22600, [](const timeline::TimelineState& s) { EXPECT_TRUE(s.model3Follows); }},
    {22800, [](const timeline::TimelineState& s) {
         // A quarter of the height down from where it stood at 21800: 0.75 * 2 = 1.5, which a
         // float holds exactly, hence the exact comparison.
         EXPECT_EQ(s.model3Pos, (base::Vec3{0, 0.75f * h, 0}));
         EXPECT_FALSE(s.model3Follows);
     }},
    {34000, [](const timeline::TimelineState& s) {
         EXPECT_EQ(s.model5Pos, (base::Vec3{0, h, 0}));
         EXPECT_FALSE(s.model5Follows);
         EXPECT_EQ(s.captionTable, 1);
     }},
    {51000, [](const timeline::TimelineState& s) {
         EXPECT_EQ(s.captionTable, 2);
         // (15, 15, 15) backed off by a quarter, two full turns, then 0.1 s of the endless orbit.
         const double a = 2 * std::numbers::pi / 7 * 0.1;
         // 15 * 1.25. The orbit takes 7 s a turn and began at 50900, so a is about 0.0898 rad and
         // the eye is expected near (20.36, 18.75, 16.99).
         const double r = 18.75;
         expectNear(s.eye, {float(std::cos(a) * r + std::sin(a) * r), 18.75f, float(std::cos(a) * r - std::sin(a) * r)},
                    1e-3f);
         EXPECT_EQ(s.target, (base::Vec3{0, 0, 0}));
         EXPECT_EQ(s.model1Pos, (base::Vec3{0, 1000, 0}));   // risen out of sight
     }},
};

}  // namespace

TEST(Timeline, NamedMoments)
{
    for (const Moment& m : moments) {
        // The checks run inside lambdas whose failures would not tell the time; the trace adds it.
        SCOPED_TRACE("timeMs " + std::to_string(m.timeMs));
        m.check(timeline::evaluateTimeline(m.timeMs, h));
    }
}

namespace {

// Each row brings its own h, so the table is not tied to the constant height used by the other
// tests.
struct ExpectedMoment {
    int phase;
    int32_t timeMs;
    float h;
    timeline::TimelineState state;
};

// Worked out from the choreography's formulas by timeline_expected.py, beside
// this file, which says how; a moment inside every phase.
const ExpectedMoment expectedMoments[] = {
#include "timeline_expected.inc"
};

// The table is computed in double precision, the timeline in floats: they
// differ by rounding, a few millionths at most. A changed slope, exponent or
// height moves a field by hundredths or more.
float tolerance(float expected) { return 2e-5f * std::max(1.0f, std::fabs(expected)); }

}  // namespace

TEST(Timeline, FollowsTheFormulasInsideEveryPhase)
{
    // A set, so several rows inside one phase count once.
    std::set<int> phases;
    for (const ExpectedMoment& m : expectedMoments) {
        SCOPED_TRACE("phase " + std::to_string(m.phase) + ", timeMs " + std::to_string(m.timeMs) + ", h " +
                     std::to_string(m.h));
        phases.insert(m.phase);
        const std::vector<Field> actual = fieldsOf(timeline::evaluateTimeline(m.timeMs, m.h));
        // Flags and the caption table are compared as numbers too. The tolerance grows with the
        // expected value: 2e-5 up to a size of 1, but 0.02 for a height of 1000.
        const std::vector<Field> expected = fieldsOf(m.state);
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i].value, expected[i].value, tolerance(expected[i].value)) << actual[i].name;
    }
    // The phase numbers come from the rows, so this tests the table's coverage, not the timeline.
    // A phase added to the choreography needs a row and a new count here.
    EXPECT_EQ(phases.size(), 39u) << "a phase without a moment in the table";
}

TEST(Timeline, KeepsNoHistory)
{
    const timeline::TimelineState fresh = timeline::evaluateTimeline(10000, h);
    // The result is dropped on purpose: a state remembered from this later time would show in the
    // next call, which must equal the first exactly.
    timeline::evaluateTimeline(30000, h);
    expectSameState(timeline::evaluateTimeline(10000, h), fresh);
}

namespace {

constexpr int32_t forever = INT_MAX;

struct Span {
    int32_t fromMs;
    int32_t toMs;   // exclusive
};

// The member pointer lets one loop check different flags. Outside its spans a flag must be false,
// so a missing span fails as surely as a wrong one.
struct FlagSchedule {
    const char* name;
    bool timeline::TimelineState::*flag;
    std::vector<Span> spans;
};

const FlagSchedule schedules[] = {
    {"showOverlay", &timeline::TimelineState::showOverlay, {{INT_MIN, 5300}}},
    {"showSky", &timeline::TimelineState::showSky, {{4000, forever}}},
    {"showModel1", &timeline::TimelineState::showModel1, {{4000, 15300}, {20000, 25200}, {28600, forever}}},
    {"showModel3", &timeline::TimelineState::showModel3, {{6900, 15300}, {20000, 23800}, {32500, forever}}},
    {"showBoard", &timeline::TimelineState::showBoard, {{15300, 23800}, {32500, forever}}},
    {"showModel5", &timeline::TimelineState::showModel5, {{25200, forever}}},
    {"skySpin", &timeline::TimelineState::skySpin, {{11300, 15300}, {23800, 25200}, {30600, 32500}}},
    {"model3Follows", &timeline::TimelineState::model3Follows, {{7900, 21700}, {22500, 22700}}},
    {"model5Follows", &timeline::TimelineState::model5Follows, {{29600, 33500}}},
};

// Phase starts while the sky spins: the spin time counts up to the next one.
const int32_t spinPhaseStarts[] = {11300, 12800, 14600, 14900, 15300, 23800, 25200, 30600, 32500};

// Exactly at a phase start the cascade of float subtractions may put the
// start a hair before or after the millisecond; both are right there.
bool isBoundary(int32_t ms, const FlagSchedule& schedule)
{
    for (const Span& span : schedule.spans)
        if (ms == span.fromMs || ms == span.toMs) return true;
    return false;
}

bool scheduled(int32_t ms, const FlagSchedule& schedule)
{
    // The end is exclusive: showModel1 is due at 15299 and not at 15301, while 15300 itself is
    // left out by isBoundary.
    for (const Span& span : schedule.spans)
        if (ms >= span.fromMs && ms < span.toMs) return true;
    return false;
}

}  // namespace

TEST(Timeline, EveryMillisecondToSeventySeconds)
{
    const timeline::TimelineState closing = timeline::evaluateTimeline(51000, h);
    // 51000 lies 100 ms inside the closing orbit, so its distance from the axis, about 26.52, is
    // the one to be kept from there on.
    const float closingRadius = std::hypot(closing.eye.x, closing.eye.z);
    // Stops at the first millisecond that fails.
    for (int32_t ms = 0; ms <= 70000 && !HasFailure(); ++ms) {
        const timeline::TimelineState s = timeline::evaluateTimeline(ms, h);
        SCOPED_TRACE("timeMs " + std::to_string(ms));

        // Catches a division by zero or a root of a negative number at the edge of a phase, which
        // may last a single millisecond.
        for (const Field& f : fieldsOf(s)) EXPECT_TRUE(std::isfinite(f.value)) << f.name;

        for (const FlagSchedule& schedule : schedules)
            if (!isBoundary(ms, schedule)) {
                EXPECT_EQ(s.*schedule.flag, scheduled(ms, schedule)) << schedule.name;
            }

        // The caption table changes at these two times, where float rounding may decide either
        // way, as with the flags.
        if (ms != 33500 && ms != 50900) {
            EXPECT_EQ(s.captionTable, ms < 33500 ? 0 : (ms < 50900 ? 1 : 2));
        }

        bool atSpinStart = false;
        int32_t next = 0;
        // Finds the first start after ms, which needs the list in ascending order; 0 means none
        // found yet. For ms = 13000 it is 14600, so the phase time must be -1.6.
        for (int32_t start : spinPhaseStarts) {
            atSpinStart = atSpinStart || ms == start;
            if (next == 0 && start > ms) next = start;
        }
        // At a start itself the time may still be near 0 or already count towards the next start,
        // so those milliseconds are left out. Past the last start next stays 0, but the sky no
        // longer spins there.
        if (s.skySpin && !atSpinStart) {
            EXPECT_NEAR(s.phaseTime, float(ms - next) * 0.001f, 2e-5f);
        }

        if (ms > 50900) {
            // The closing orbit: only the angle (and the running time) still change.
            expectSameState(s, closing, {"eye.x", "eye.z", "phaseTime"});
            // With eye.x and eye.z exempt above, this is what holds them to the circle; eye.y is
            // still compared exactly.
            EXPECT_NEAR(std::hypot(s.eye.x, s.eye.z), closingRadius, 1e-3f);
        }
    }
}
