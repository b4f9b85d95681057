// The browser's sound clock, apart from the browser: which of the context's
// frames is at the speaker, and which of our frames the worklet had put out
// there, from its reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "audio/worklet_clock.h"

namespace {

using audio::ContextReading;
using audio::heardContextFrame;
using audio::PlayedFrames;

constexpr double rate = 44100.0;

ContextReading reading(bool running, double currentTime, double stampTime, double stampMs, double nowMs)
{
    ContextReading r;
    r.rate = rate;
    r.running = running;
    r.currentTime = currentTime;
    r.outputContextTime = stampTime;
    r.outputPerformanceMs = stampMs;
    r.nowMs = nowMs;
    r.baseLatency = 0.01;
    r.outputLatency = 0.032;
    return r;
}

TEST(WorkletClock, TheSpeakerStandsWhereTheOutputTimestampSays)
{
    struct Case {
        const char* what;
        ContextReading r;
        double frame;
    };
    const Case cases[] = {
        {"carried on from the stamp to now", reading(true, 1.05, 1.0, 1000.0, 1010.0), 1.01 * rate},
        {"suspended: the stamp's frame, however long ago", reading(false, 1.05, 1.0, 1000.0, 5000.0), 1.0 * rate},
        {"never past what was rendered", reading(true, 1.05, 1.0, 1000.0, 2000.0), 1.05 * rate},
        {"a stamp for a moment after now is carried back", reading(true, 1.05, 1.0, 1000.0, 997.5), 0.9975 * rate},
        {"no stamp yet: rendered less both latencies", reading(true, 1.0, 0.0, 0.0, 5000.0), 0.958 * rate},
        {"no stamp and less rendered than the latencies", reading(true, 0.02, 0.0, 0.0, 5000.0), 0.0},
        {"nothing rendered", reading(false, 0.0, 0.0, 0.0, 0.0), 0.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(heardContextFrame(c.r), c.frame, 1e-6) << c.what;
}

TEST(WorkletClock, NothingIsHeardBeforeTheFirstReport)
{
    PlayedFrames played;
    EXPECT_EQ(played.heardAt(100000.0, 4096.0), 0.0);
}

// Reports as the worklet sends them: every 1024 frames while it plays, and
// at the end of a quantum whenever its queue runs dry or plays again.
TEST(WorkletClock, HeardFramesFollowTheReportsThroughSilenceAndGaps)
{
    PlayedFrames played;
    // Seven quanta of silence before the first block (context frames 0..896),
    // then our frames from 896 on without a gap.
    played.report(128.0, 0.0, true);
    played.report(1024.0, 128.0, false);
    played.report(2048.0, 1152.0, false);
    // An underrun: the quantum from 2048 plays 76 of ours and runs dry; the
    // next block comes in time for the quantum from 2432.
    played.report(2176.0, 1228.0, true);
    played.report(2560.0, 1356.0, false);
    played.report(3584.0, 2380.0, false);
    struct Case {
        double contextFrame;
        double heard;
    };
    const Case cases[] = {
        {0.0, 0.0},       {128.0, 0.0},     {500.0, 0.0},      {896.0, 0.0},      {960.0, 64.0},
        {1024.0, 128.0},  {1500.0, 604.0},  {2048.0, 1152.0},  {2100.0, 1204.0},  {2124.0, 1228.0},
        {2176.0, 1228.0}, {2300.0, 1228.0}, {2432.0, 1228.0},  {2500.0, 1296.0},  {3000.5, 1796.5},
        {3584.0, 2380.0}, {3600.0, 2396.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(played.heardAt(c.contextFrame, 1e9), c.heard) << c.contextFrame;
}

TEST(WorkletClock, NeverMoreThanWasHandedNorPastARunDryQueue)
{
    PlayedFrames played;
    played.report(1024.0, 1024.0, false);
    // Carried on past the last report while the worklet had frames...
    EXPECT_DOUBLE_EQ(played.heardAt(1500.0, 1e9), 1500.0);
    // ... but never beyond what it was given.
    EXPECT_DOUBLE_EQ(played.heardAt(1500.0, 1200.0), 1200.0);
    EXPECT_DOUBLE_EQ(played.heardAt(1500.0, 0.0), 0.0);
    // Once it reports its queue dry, what follows is silence.
    played.report(1152.0, 1100.0, true);
    EXPECT_DOUBLE_EQ(played.heardAt(5000.0, 1e9), 1100.0);
}

TEST(WorkletClock, StaleReportsAreIgnoredAndOldOnesForgotten)
{
    PlayedFrames played;
    for (int k = 1; k <= 1000; ++k) played.report(1024.0 * k, 1024.0 * k - 500.0, false);
    // A report from before the newest (a message overtaken) changes nothing.
    played.report(512.0, 0.0, true);
    EXPECT_DOUBLE_EQ(played.heardAt(1024.0 * 1000, 1e9), 1024.0 * 1000 - 500.0);
    EXPECT_DOUBLE_EQ(played.heardAt(1024.0 * 900 + 10, 1e9), 1024.0 * 900 - 490.0);
    // Far before the oldest report kept, the play is taken as gapless up to it.
    EXPECT_DOUBLE_EQ(played.heardAt(1024.0 * 10, 1e9), 1024.0 * 10 - 500.0);
    EXPECT_LE(played.reports(), 1000u);
    played.clear();
    EXPECT_EQ(played.heardAt(1024.0 * 1000, 1e9), 0.0);
}

}  // namespace

namespace {

using audio::OutputStamps;

ContextReading stamp(double contextTime, double stampMs, bool running = true)
{
    return reading(running, contextTime + 0.05, contextTime, stampMs, stampMs);
}

// The speaker plays graph time t at page time 1000 ms + t; the system takes
// its timestamps late by up to 4 ms.
TEST(WorkletClock, TheSteadiestTimestampIsTheOneThatCameInTime)
{
    OutputStamps stamps;
    const double late[] = {3.0, 1.0, 0.0, 4.0, 2.5, 3.5, 1.5};
    double t = 1.0;
    for (int round = 0; round < 3; ++round)
        for (double ms : late) {
            t += 0.01;
            stamps.add(stamp(t, 1000.0 + t * 1000.0 + ms));
        }
    // The newest came 1.5 ms late; the steadiest is on time.
    const ContextReading now = stamp(t, 1000.0 + t * 1000.0 + 1.5);
    const ContextReading steady = stamps.steadiest(now);
    EXPECT_NEAR(steady.outputContextTime + (steady.nowMs - steady.outputPerformanceMs) / 1000.0, t + 0.0015, 1e-9);
    // The same through the speaker's frame.
    EXPECT_NEAR(heardContextFrame(steady), (t + 0.0015) * rate, 1e-6);
}

TEST(WorkletClock, TimestampsFromBeforeAStopOrASecondAgoAreNotCarriedOn)
{
    OutputStamps stamps;
    // On time, then the graph stands still for half a second (starved by the
    // system, or suspended and resumed with no reading in between) and goes
    // on, its stamps 2 ms late.
    stamps.add(stamp(1.0, 2000.0));
    stamps.add(stamp(1.01, 2512.0));
    EXPECT_NEAR(stamps.steadiest(stamp(1.01, 2512.0)).outputContextTime, 1.01, 1e-9);
    // Suspended: the reading stands as it is, and what came before is gone.
    const ContextReading suspended = stamp(1.02, 2522.0, false);
    EXPECT_EQ(stamps.steadiest(suspended).outputContextTime, 1.02);
    stamps.add(suspended);
    stamps.add(stamp(1.02, 2900.0));
    EXPECT_NEAR(stamps.steadiest(stamp(1.02, 2900.0)).outputContextTime, 1.02, 1e-9);
    // Even a short stop, shorter than any lateness, is not carried on.
    OutputStamps brief;
    brief.add(stamp(1.0, 2000.0));
    brief.add(stamp(1.0, 2001.0, false));
    brief.add(stamp(1.0, 2011.0));
    EXPECT_NEAR(brief.steadiest(stamp(1.0, 2011.0)).outputContextTime, 1.0, 1e-9);
    // An on-time stamp more than a second old is forgotten.
    OutputStamps old;
    old.add(stamp(1.0, 2000.0));
    old.add(stamp(2.5, 3503.0));
    EXPECT_NEAR(old.steadiest(stamp(2.5, 3503.0)).outputContextTime, 2.5, 1e-9);
}

}  // namespace

namespace {

using audio::timestampIsRenderedTime;

// A timestamp as one engine gives it: what was rendered at the moment of the
// reading, both moved back by the output latency.
ContextReading renderedStamp(double currentTime, double nowMs, double latency, bool running = true)
{
    ContextReading r;
    r.rate = rate;
    r.running = running;
    r.currentTime = currentTime;
    r.outputContextTime = currentTime - latency;
    r.outputPerformanceMs = nowMs - latency * 1000.0;
    r.nowMs = nowMs;
    r.outputLatency = latency;
    return r;
}

TEST(WorkletClock, ATimestampThatIsOnlyTheRenderedTimeIsToldApart)
{
    EXPECT_TRUE(timestampIsRenderedTime(renderedStamp(2.5, 3000.0, 0.0308)));
    // A timestamp of the speaker's own: the graph time there lies further back
    // than the stated latency.
    EXPECT_FALSE(timestampIsRenderedTime(reading(true, 1.05, 1.0, 1000.0, 1010.0)));
    // No latency stated, or less rendered than it (the engine gives 0 then).
    EXPECT_FALSE(timestampIsRenderedTime(renderedStamp(2.5, 3000.0, 0.0)));
    ContextReading early = renderedStamp(0.02, 3000.0, 0.0308);
    early.outputContextTime = 0.0;
    EXPECT_FALSE(timestampIsRenderedTime(early));
}

// The speaker plays graph time t - 1 s at t (page time, ms / 1000). The
// system asks for a block of 10 ms at each 10 ms and holds 40 ms after it:
// the rendered time stands at the speaker's + 40 ms from each request to
// the next, 35 ms ahead on average, the latency it states. Frames are drawn
// every 16.7 ms.
double speakerAt(double nowMs) { return nowMs / 1000.0 - 1.0; }
double renderedAt(double nowMs)
{
    const double request = std::floor(nowMs / 10.0) * 10.0;
    return speakerAt(request) + 0.040;
}

TEST(WorkletClock, TheRenderedTimeLessTheLatencyIsTheSpeakerOnAverage)
{
    OutputStamps stamps;
    const double latency = 0.035;
    double worst = 0.0;
    for (int frame = 0; frame < 240; ++frame) {
        const double nowMs = 5000.0 + frame * 16.7;
        const ContextReading r = renderedStamp(renderedAt(nowMs), nowMs, latency);
        stamps.add(r);
        const double heard = heardContextFrame(stamps.steadiest(r));
        if (frame >= 60) worst = std::max(worst, std::abs(heard - speakerAt(nowMs) * rate));
    }
    // Within a millisecond once a second of frames is in (a reading alone is
    // up to 5 ms off either way, and 35 ms ahead with the latency left out).
    EXPECT_LT(worst, 0.001 * rate);
}

TEST(WorkletClock, RenderedTimesFromBeforeAStandStillAreNotCarriedOn)
{
    OutputStamps stamps;
    const double latency = 0.035;
    double nowMs = 5000.0;
    for (int frame = 0; frame < 60; ++frame, nowMs += 16.7) stamps.add(renderedStamp(renderedAt(nowMs), nowMs, latency));
    // The graph stands still for 300 ms (the system starved it): from then on
    // everything comes 300 ms later than before.
    const double lostMs = 300.0;
    nowMs += lostMs;
    double worst = 0.0;
    for (int frame = 0; frame < 30; ++frame, nowMs += 16.7) {
        const ContextReading r = renderedStamp(renderedAt(nowMs - lostMs), nowMs, latency);
        stamps.add(r);
        const double heard = heardContextFrame(stamps.steadiest(r));
        worst = std::max(worst, std::abs(heard - speakerAt(nowMs - lostMs) * rate));
    }
    // Never carried on past the stand-still by more than a block.
    EXPECT_LT(worst, 0.006 * rate);
    // Suspended, nothing before counts: the reading as it stands.
    const ContextReading suspended = renderedStamp(renderedAt(nowMs - lostMs), nowMs, latency, false);
    stamps.add(suspended);
    EXPECT_EQ(stamps.steadiest(suspended).outputContextTime, suspended.outputContextTime);
}

}  // namespace
