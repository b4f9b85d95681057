/*
 * Tests the path of an invite-capture run from its command line to the work it is split into.
 * parseCaptureOptions turns arguments into options, captureArguments turns them back,
 * makeCapturePlan settles defaults and refuses what cannot work, and splitRange cuts a plan into
 * segments. The helper planFor calls parse first and hands its options on to the planner. Errors
 * are compared by how they begin, which leaves the rest of their wording free.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/capture_options.h"
#include "capture/frame_timing.h"

namespace {

struct Parsed {
    bool ok;
    capture::CaptureOptions options;
    std::string error;
};

Parsed parse(std::vector<const char*> args)
{
    // argv[0] is the program's name and the parser does not read it as an argument, so without
    // this line the first real option would be skipped.
    args.insert(args.begin(), "invite-capture");
    Parsed p{};
    p.ok = capture::parseCaptureOptions(static_cast<int>(args.size()), args.data(), p.options, p.error);
    return p;
}

TEST(CaptureOptions, DefaultsWithoutArguments)
{
    const Parsed p = parse({});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.width, 512);
    EXPECT_EQ(p.options.height, 256);
    EXPECT_EQ(p.options.fps, 60);
    EXPECT_EQ(p.options.startMs, 0);
    // -1 means that no end was given; 0 is a real end. The plan later puts a length in place of
    // -1.
    EXPECT_EQ(p.options.endMs, -1);
    EXPECT_FALSE(p.options.png);
    EXPECT_FALSE(p.options.withExit);
    EXPECT_EQ(p.options.filter, "nearest");
}

TEST(CaptureOptions, ReadsEveryOptionInBothSpellings)
{
    // A value may follow its option as the next argument or after an equals sign, and both forms
    // are mixed here. Times without a unit are seconds, so 1.5 becomes 1500 ms.
    const Parsed p = parse({"--output", "out/x.mp4", "--size=640x360", "--fps", "30", "--start=1.5", "--end", "12",
                            "--scale", "2", "--filter=lanczos", "--with-exit", "--quiet", "--png"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.output, "out/x.mp4");
    EXPECT_EQ(p.options.width, 640);
    EXPECT_EQ(p.options.height, 360);
    EXPECT_EQ(p.options.fps, 30);
    EXPECT_EQ(p.options.startMs, 1500);
    EXPECT_EQ(p.options.endMs, 12000);
    EXPECT_EQ(p.options.scale, 2);
    EXPECT_EQ(p.options.filter, "lanczos");
    EXPECT_TRUE(p.options.withExit);
    EXPECT_TRUE(p.options.quiet);
    EXPECT_TRUE(p.options.png);

    const Parsed q = parse({"-o", "frames", "--upscale", "1920x1080", "--duration", "250ms", "-h"});
    ASSERT_TRUE(q.ok) << q.error;
    EXPECT_EQ(q.options.output, "frames");
    EXPECT_EQ(q.options.upscaleWidth, 1920);
    EXPECT_EQ(q.options.upscaleHeight, 1080);
    EXPECT_EQ(q.options.durationMs, 250);
    EXPECT_TRUE(q.options.help);
}

TEST(CaptureOptions, TimesAreExactMilliseconds)
{
    // Three digits after the point are whole milliseconds: 2.001 is 2 * 1000 + 1. Such values have
    // no exact binary form, so a conversion that cut off a floating-point product could come out
    // one short.
    const struct {
        const char* text;
        int32_t ms;
    } cases[] = {{"0", 0}, {"70", 70000}, {"0.5", 500}, {"1.25", 1250}, {"2.001", 2001},
                 {".5", 500}, {"3s", 3000}, {"0.1s", 100}, {"1500ms", 1500}, {"0ms", 0}};
    for (const auto& c : cases) {
        const Parsed p = parse({"--start", c.text});
        ASSERT_TRUE(p.ok) << c.text << ": " << p.error;
        EXPECT_EQ(p.options.startMs, c.ms) << c.text;
    }
}

TEST(CaptureOptions, BadCommandLinesSayWhatIsWrong)
{
    // A value that starts with a dash is still taken as the value, so --start -1 complains about
    // the time and not about an unknown option. --end 1.2345 fails because its fourth digit is
    // finer than a millisecond.
    const struct {
        std::vector<const char*> args;
        const char* message;
    } cases[] = {
        {{"--foo"}, "unknown option --foo"},
        {{"--foo=3"}, "unknown option --foo"},
        {{"-x"}, "unexpected argument -x"},
        {{"movie.mp4"}, "unexpected argument movie.mp4"},
        {{"--fps"}, "--fps needs a value"},
        {{"--fps", "0"}, "--fps 0: expected a whole number"},
        {{"--fps", "1001"}, "--fps 1001: expected a whole number"},
        {{"--fps", "29.97"}, "--fps 29.97: expected a whole number"},
        {{"--size", "512"}, "--size 512: expected a size"},
        {{"--size", "0x256"}, "--size 0x256: expected a size"},
        {{"--size", "512x-2"}, "--size 512x-2: expected a size"},
        {{"--start", "-1"}, "--start -1: expected a time"},
        {{"--end", "1.2345"}, "--end 1.2345: expected a time"},
        {{"--end", "abc"}, "--end abc: expected a time"},
        {{"--duration", "1."}, "--duration 1.: expected a time"},
        {{"--scale", "17"}, "--scale 17: expected a whole factor"},
        {{"--filter", "blur"}, "--filter blur: expected nearest"},
        {{"--png=yes"}, "--png takes no value"},
        {{"--output", ""}, "--output : expected a path"},
    };
    for (const auto& c : cases) {
        const Parsed p = parse(c.args);
        EXPECT_FALSE(p.ok) << c.message;
        EXPECT_EQ(p.error.rfind(c.message, 0), 0u) << "got: " << p.error;
    }
}

TEST(CaptureOptions, UsageNamesEveryOption)
{
    const std::string usage = capture::captureUsage();
    EXPECT_EQ(usage.rfind("usage: invite-capture", 0), 0u);
    // The line break, the two spaces and the closing space make sure that the option opens a line
    // of its own; a mention inside another option's text does not count.
    for (const char* option : {"--output", "--png", "--size", "--fps", "--start", "--end", "--duration", "--scale",
                               "--upscale", "--filter", "--with-exit", "--jobs", "--no-sound", "--sound-only",
                               "--overwrite", "--quiet", "--help"})
        EXPECT_NE(usage.find(std::string("\n  ") + option + " "), std::string::npos) << option;
    // The exit's length is the farewell's.
    EXPECT_NE(usage.find("fades out over " + std::to_string(audio::farewellMs(audio::farewell)) + " ms"),
              std::string::npos);
    // Every option's text, and every line that goes on with it, starts in
    // one column.
    size_t from = 0;
    while (from < usage.size()) {
        const size_t end = usage.find('\n', from);
        const std::string line = usage.substr(from, end - from);
        from = end + 1;
        if (line.rfind("  ", 0) != 0) continue;
        // Columns count from 0: the text starts at 18 and column 17 must stay blank, so an option
        // and its value have to end by column 16. The length is asserted first because line[18] is
        // read next.
        ASSERT_GT(line.size(), 18u) << line;
        EXPECT_NE(line[18], ' ') << line;
        EXPECT_EQ(line[17], ' ') << line;
    }
}

// The workers of a parallel capture are started with captureArguments: each
// option that differs from its default comes back from it as it was.
TEST(CaptureOptions, ArgumentsGiveTheOptionsBack)
{
    EXPECT_TRUE(capture::captureArguments(capture::CaptureOptions{}).empty());
    // Some of these settings contradict each other as a plan, such as an end with a duration, or
    // sound only with no sound. That does not matter here, since the arguments are only parsed and
    // no plan is made.
    capture::CaptureOptions every;
    every.output = "out dir/x.mp4";
    every.png = true;
    every.width = 640;
    every.height = 360;
    every.fps = 24;
    every.startMs = 1234;
    every.endMs = 98100;
    every.durationMs = 7;
    every.scale = 3;
    every.upscaleWidth = 1920;
    every.upscaleHeight = 1080;
    every.filter = "lanczos";
    every.withExit = true;
    every.quiet = true;
    every.help = true;
    every.jobs = 5;
    every.noSound = true;
    every.soundOnly = true;
    every.overwrite = true;
    // If the comparison called everything equal, the checks below would pass without proving
    // anything.
    ASSERT_FALSE(every == capture::CaptureOptions{});
    std::vector<capture::CaptureOptions> cases = {every};
    // Each field alone away from its default, the others at theirs.
    const capture::CaptureOptions defaults;
    // With one field changed at a time, an option that is left out or lands in another field shows
    // up by itself. Case 9 sets two fields because --upscale carries both in one value. help is
    // covered only by the full set above.
    for (int field = 0; field < 17; ++field) {
        capture::CaptureOptions one = defaults;
        switch (field) {
        case 0: one.output = every.output; break;
        case 1: one.png = true; break;
        case 2: one.width = every.width; break;
        case 3: one.height = every.height; break;
        case 4: one.fps = every.fps; break;
        case 5: one.startMs = every.startMs; break;
        // 0 is not the default -1, so it must be written out; leaving it out would bring -1 back.
        case 6: one.endMs = 0; break;
        case 7: one.durationMs = 0; break;
        case 8: one.scale = every.scale; break;
        case 9: one.upscaleWidth = 1; one.upscaleHeight = 1; break;
        case 10: one.filter = "spline"; break;
        case 11: one.withExit = true; break;
        case 12: one.quiet = true; break;
        case 13: one.jobs = 256; break;
        case 14: one.noSound = true; break;
        case 15: one.soundOnly = true; break;
        case 16: one.overwrite = true; break;
        }
        cases.push_back(one);
    }
    for (const capture::CaptureOptions& c : cases) {
        const std::vector<std::string> arguments = capture::captureArguments(c);
        std::string line;
        for (const std::string& a : arguments) line += " " + a;
        // argv holds pointers into the strings of arguments, so that vector has to stay unchanged
        // until the parse is done.
        std::vector<const char*> argv = {"invite-capture"};
        for (const std::string& a : arguments) argv.push_back(a.c_str());
        // back starts at the defaults, so an option that captureArguments left out must be one
        // that equals its default.
        capture::CaptureOptions back;
        std::string error;
        ASSERT_TRUE(capture::parseCaptureOptions(static_cast<int>(argv.size()), argv.data(), back, error)) << line << ": " << error;
        EXPECT_TRUE(back == c) << line;
    }
}

// What makeCapturePlan gave: plan counts when ok is true, error when it is false.
struct Planned {
    bool ok;
    capture::CapturePlan plan;
    std::string error;
};

// Parses and plans in one step. soundtrackMs is the soundtrack's length; its default -1 means
// there is none, and the plan then ends at 70000 ms unless the arguments say otherwise.
Planned planFor(std::vector<const char*> args, bool haveFfmpeg, int32_t soundtrackMs = -1)
{
    // A parse failure is recorded as a test failure but does not stop the helper, so even the rows
    // that expect a refusal must use arguments that parse.
    const Parsed p = parse(std::move(args));
    EXPECT_TRUE(p.ok) << p.error;
    Planned r{};
    r.ok = capture::makeCapturePlan(p.options, haveFfmpeg, soundtrackMs, r.plan, r.error);
    return r;
}

TEST(CapturePlan, OutputKindFollowsThePathAndFfmpeg)
{
    // Without --output, ffmpeg's presence decides between a video and a folder of pictures, and
    // --png forces the folder. With it the path decides: the .mp4 ending counts in capitals too,
    // while a bare mp4 has no dot and is a folder.
    const struct {
        std::vector<const char*> args;
        bool haveFfmpeg;
        capture::OutputKind kind;
        const char* output;
    } cases[] = {
        {{}, true, capture::OutputKind::video, "invite.mp4"},
        {{}, false, capture::OutputKind::pictures, "invite-frames"},
        {{"--png"}, true, capture::OutputKind::pictures, "invite-frames"},
        {{"--output", "out/invite.mp4"}, true, capture::OutputKind::video, "out/invite.mp4"},
        {{"--output", "out/INVITE.MP4"}, true, capture::OutputKind::video, "out/INVITE.MP4"},
        {{"--output", "out/capture"}, true, capture::OutputKind::pictures, "out/capture"},
        {{"--output", "out/capture"}, false, capture::OutputKind::pictures, "out/capture"},
        {{"--output", "mp4"}, true, capture::OutputKind::pictures, "mp4"},
    };
    for (const auto& c : cases) {
        const Planned r = planFor(c.args, c.haveFfmpeg);
        ASSERT_TRUE(r.ok) << c.output << ": " << r.error;
        EXPECT_EQ(r.plan.kind, c.kind) << c.output;
        EXPECT_EQ(r.plan.output, c.output);
    }
}

TEST(CapturePlan, RangeDefaultsToTheSoundtrackOrSeventySeconds)
{
    EXPECT_EQ(planFor({}, false).plan.endMs, 70000);
    EXPECT_EQ(planFor({}, false, 64321).plan.endMs, 64321);
    EXPECT_EQ(planFor({"--end", "5"}, false, 64321).plan.endMs, 5000);
    const Planned d = planFor({"--start", "2", "--duration", "0.5"}, false, 64321);
    EXPECT_EQ(d.plan.startMs, 2000);
    EXPECT_EQ(d.plan.endMs, 2500);
    // Before the soundtrack is opened, a start past the fallback is no empty
    // range yet; once its length is known, one past the end is.
    EXPECT_TRUE(planFor({"--start", "90"}, false, capture::soundtrackNotOpenedYet).ok);
    const Planned late = planFor({"--start", "90"}, false, 98100);
    EXPECT_TRUE(late.ok) << late.error;
    EXPECT_EQ(late.plan.endMs, 98100);
    EXPECT_FALSE(planFor({"--start", "99"}, false, 98100).ok);
    EXPECT_FALSE(planFor({"--start", "90"}, false).ok);   // no soundtrack: the fallback's 70 s
}

TEST(CapturePlan, OutputSizeFromScaleOrUpscale)
{
    // 512 x 256 times 3 is 1536 x 768. Only the output grows; width and height stay the size that
    // is drawn.
    const Planned s = planFor({"--scale", "3"}, true);
    EXPECT_EQ(s.plan.outputWidth, 1536);
    EXPECT_EQ(s.plan.outputHeight, 768);
    EXPECT_EQ(s.plan.width, 512);
    const Planned u = planFor({"--size", "320x160", "--upscale", "1280x720"}, true);
    EXPECT_EQ(u.plan.width, 320);
    EXPECT_EQ(u.plan.height, 160);
    EXPECT_EQ(u.plan.outputWidth, 1280);
    EXPECT_EQ(u.plan.outputHeight, 720);
}

TEST(CapturePlan, RefusesWhatCannotBeDone)
{
    // The range is judged after its default end is filled in, so --start 80 alone fails against 70
    // s. The size is judged after scaling: 8000 x 100 by 3 is 24000 x 300.
    const struct {
        std::vector<const char*> args;
        bool haveFfmpeg;
        const char* message;
    } cases[] = {
        {{"--output", "out/invite.mp4"}, false, "ffmpeg is not installed"},
        {{"--png", "--output", "x.mp4"}, true, "--png writes a folder"},
        {{"--end", "2", "--duration", "1"}, true, "--end and --duration exclude each other"},
        {{"--start", "3", "--end", "3"}, true, "the range is empty: it ends at 3 s and starts at 3 s"},
        {{"--start", "80"}, true, "the range is empty: it ends at 70 s and starts at 80 s"},
        {{"--scale", "2", "--upscale", "100x100"}, true, "--scale and --upscale exclude each other"},
        {{"--size", "511x256", "--output", "a.mp4"}, true, "an h.264 video needs an even width and height"},
        {{"--size", "8000x100", "--scale", "3"}, true, "the frames would be 24000x300"},
        {{"--filter", "lanczos", "--scale", "2", "--png"}, true, "--filter lanczos is ffmpeg's"},
        // ffmpeg's image check refuses these before a frame is drawn.
        {{"--size", "8192x8192", "--scale", "2"}, true, "ffmpeg takes no frames as large as 16384x16384"},
        {{"--upscale", "16384x16130", "--output", "a.mp4"}, true, "ffmpeg takes no frames as large as 16384x16130"},
        {{"--sound-only", "--no-sound"}, true, "--sound-only and --no-sound exclude each other"},
        {{"--sound-only", "--png"}, true, "--sound-only writes a WAV file, not PNG frames"},
        {{"--sound-only", "--output", "a.mp4"}, true, "--sound-only writes a WAV file, not a video"},
    };
    for (const auto& c : cases) {
        const Planned r = planFor(c.args, c.haveFfmpeg);
        EXPECT_FALSE(r.ok) << c.message;
        EXPECT_EQ(r.error.rfind(c.message, 0), 0u) << "got: " << r.error;
    }
    // An odd size is fine for pictures, and so is a size ffmpeg refuses.
    EXPECT_TRUE(planFor({"--size", "511x255", "--png"}, true).ok);
    EXPECT_TRUE(planFor({"--size", "8192x8192", "--scale", "2", "--png"}, true).ok);
    // The largest frames ffmpeg takes at that width.
    EXPECT_TRUE(planFor({"--upscale", "16384x16128"}, true).ok);
}

TEST(CapturePlan, FfmpegsImageCheck)
{
    // (w + 128) * (h + 128) < 2^31 / 8, as ffmpeg's av_image_check_size.
    EXPECT_TRUE(capture::ffmpegTakesSize(16384, 16128));
    // 16512 * 16257 is 268435584, 128 above the limit of 268435456; one row less gives 268419072
    // and passes.
    EXPECT_FALSE(capture::ffmpegTakesSize(16384, 16129));
    EXPECT_FALSE(capture::ffmpegTakesSize(16384, 16384));
    EXPECT_TRUE(capture::ffmpegTakesSize(1, 1));
    EXPECT_FALSE(capture::ffmpegTakesSize(2000000, 200));
}

TEST(CapturePlan, JobsSoundOnlyAndNoSound)
{
    EXPECT_EQ(planFor({}, true).plan.jobs, 0);   // the machine's default, settled by the tool
    EXPECT_EQ(planFor({"--jobs", "6"}, true).plan.jobs, 6);
    EXPECT_TRUE(planFor({}, true).plan.sound);
    EXPECT_FALSE(planFor({"--no-sound"}, true).plan.sound);
    const Planned s = planFor({"--sound-only", "--jobs", "4"}, true);
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.plan.kind, capture::OutputKind::sound);
    EXPECT_EQ(s.plan.output, "soundtrack.wav");
    EXPECT_EQ(s.plan.jobs, 1);
    EXPECT_EQ(planFor({"--sound-only", "--output", "x/y.wav"}, false).plan.output, "x/y.wav");
    EXPECT_FALSE(parse({"--jobs", "0"}).ok);
    EXPECT_FALSE(parse({"--jobs", "257"}).ok);
    EXPECT_FALSE(parse({"--no-sound=1"}).ok);
}

// The segments of a parallel capture: together every frame once, in order;
// each a plain run from its start that draws the very frames of the whole
// capture at the very times.
TEST(SplitRange, SegmentsAreRunsThatDrawTheWholeCapturesFrames)
{
    // There can be fewer segments than jobs, because a cut must fall where the frame times start
    // over on a whole millisecond. At 60 fps that is every third frame, 50 ms. The range 0 to 100
    // ms has six frames, at 0, 16, 33, 50, 66 and 83 ms, so it can be cut only at 50 and gives 2
    // segments for 16 jobs. A cut at 16 would put the next frame at 16 + 16 = 32 ms, not 33.
    const struct {
        int32_t fps, startMs, endMs;
        bool withExit;
        int32_t jobs;
        size_t segments;
    } cases[] = {
        {60, 0, 70000, false, 8, 8},   {60, 0, 70000, true, 15, 15}, {60, 1234, 5679, false, 4, 4},
        {30, 500, 800, true, 3, 3},    {7, 0, 10000, false, 5, 5},   {1000, 3, 10, false, 4, 4},
        {60, 0, 100, false, 16, 2},    {60, 0, 10, false, 3, 1},     {24, 0, 2000, true, 1, 1},
        {60, 19000, 21000, true, 7, 7},
    };
    // The program's farewell, and a longer one whose fade outlasts its pitch slide.
    const audio::Farewell longer = {1000.0f, 600, 500, -1.0f, 350, 1};
    for (const audio::Farewell& farewell : {audio::farewell, longer})
    for (const auto& c : cases) {
        const int32_t exitMs = static_cast<int32_t>(audio::farewellMs(farewell));
        capture::CapturePlan plan;
        plan.fps = c.fps;
        plan.startMs = c.startMs;
        plan.endMs = c.endMs;
        plan.withExit = c.withExit;
        plan.farewell = farewell;
        const int64_t total = capture::framesBefore(c.startMs, c.withExit ? c.endMs + exitMs : c.endMs, c.fps);
        const std::vector<capture::Segment> segments = capture::splitRange(plan, c.jobs);
        const std::string what = std::to_string(c.fps) + " fps " + std::to_string(c.startMs) + "-" +
                                 std::to_string(c.endMs) + " ms, " + std::to_string(c.jobs) + " jobs, an exit of " + std::to_string(exitMs) + " ms";
        ASSERT_EQ(segments.size(), c.segments) << what;
        int64_t next = 0;
        for (size_t k = 0; k < segments.size(); ++k) {
            const capture::Segment& s = segments[k];
            const bool last = k + 1 == segments.size();
            EXPECT_EQ(s.firstFrame, next) << what << ", segment " << k;
            EXPECT_GT(s.frames, 0) << what << ", segment " << k;
            EXPECT_EQ(s.withExit, last && c.withExit) << what;
            // An inner segment ends where the next one starts. The end is exclusive, so the frame
            // at that time is drawn once, by the next segment.
            EXPECT_EQ(s.endMs, last ? c.endMs : capture::frameTimeMs(s.firstFrame + s.frames, c.fps, c.startMs));
            const int64_t own = capture::framesBefore(s.startMs, s.withExit ? s.endMs + exitMs : s.endMs, c.fps);
            EXPECT_EQ(own, s.frames) << what << ", segment " << k;
            // Times are rounded down to whole milliseconds from each start, so a badly placed cut
            // would shift some frames by 1 ms; comparing every frame finds it.
            for (int64_t m = 0; m < s.frames; ++m)
                ASSERT_EQ(capture::frameTimeMs(m, c.fps, s.startMs), capture::frameTimeMs(s.firstFrame + m, c.fps, c.startMs))
                    << what << ", segment " << k << ", frame " << m;
            next += s.frames;
        }
        EXPECT_EQ(next, total) << what;
    }
}

TEST(FindProgram, LooksInEveryFolderOfThePath)
{
    EXPECT_TRUE(capture::findProgram("sh", "/nonexistent:/bin:/usr/bin"));
    EXPECT_FALSE(capture::findProgram("sh", "/nonexistent"));
    EXPECT_FALSE(capture::findProgram("sh", ""));
    // A null path, as getenv gives for an unset variable, counts like an empty one.
    EXPECT_FALSE(capture::findProgram("sh", nullptr));
    // A folder of that name is no program.
    EXPECT_FALSE(capture::findProgram("bin", "/"));
}

}  // namespace
