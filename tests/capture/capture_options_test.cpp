#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/capture_options.h"

namespace {

struct Parsed {
    bool ok;
    CaptureOptions options;
    std::string error;
};

Parsed parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "invite-capture");
    Parsed p{};
    p.ok = parseCaptureOptions(static_cast<int>(args.size()), args.data(), p.options, p.error);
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
    EXPECT_EQ(p.options.endMs, -1);
    EXPECT_FALSE(p.options.png);
    EXPECT_FALSE(p.options.withExit);
    EXPECT_EQ(p.options.filter, "nearest");
}

TEST(CaptureOptions, ReadsEveryOptionInBothSpellings)
{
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
    const std::string usage = captureUsage();
    EXPECT_EQ(usage.rfind("usage: invite-capture", 0), 0u);
    for (const char* option : {"--output", "--png", "--size", "--fps", "--start", "--end", "--duration", "--scale",
                               "--upscale", "--filter", "--with-exit", "--quiet", "--help"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

struct Planned {
    bool ok;
    CapturePlan plan;
    std::string error;
};

Planned planFor(std::vector<const char*> args, bool haveFfmpeg, int32_t soundtrackMs = -1)
{
    const Parsed p = parse(std::move(args));
    EXPECT_TRUE(p.ok) << p.error;
    Planned r{};
    r.ok = makeCapturePlan(p.options, haveFfmpeg, soundtrackMs, r.plan, r.error);
    return r;
}

TEST(CapturePlan, OutputKindFollowsThePathAndFfmpeg)
{
    const struct {
        std::vector<const char*> args;
        bool haveFfmpeg;
        OutputKind kind;
        const char* output;
    } cases[] = {
        {{}, true, OutputKind::video, "invite.mp4"},
        {{}, false, OutputKind::pictures, "capture"},
        {{"--png"}, true, OutputKind::pictures, "capture"},
        {{"--output", "out/invite.mp4"}, true, OutputKind::video, "out/invite.mp4"},
        {{"--output", "out/INVITE.MP4"}, true, OutputKind::video, "out/INVITE.MP4"},
        {{"--output", "out/capture"}, true, OutputKind::pictures, "out/capture"},
        {{"--output", "out/capture"}, false, OutputKind::pictures, "out/capture"},
        {{"--output", "mp4"}, true, OutputKind::pictures, "mp4"},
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
}

TEST(CapturePlan, OutputSizeFromScaleOrUpscale)
{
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
    };
    for (const auto& c : cases) {
        const Planned r = planFor(c.args, c.haveFfmpeg);
        EXPECT_FALSE(r.ok) << c.message;
        EXPECT_EQ(r.error.rfind(c.message, 0), 0u) << "got: " << r.error;
    }
    // An odd size is fine for pictures.
    EXPECT_TRUE(planFor({"--size", "511x255", "--png"}, true).ok);
}

TEST(FindProgram, LooksInEveryFolderOfThePath)
{
    EXPECT_TRUE(findProgram("sh", "/nonexistent:/bin:/usr/bin"));
    EXPECT_FALSE(findProgram("sh", "/nonexistent"));
    EXPECT_FALSE(findProgram("sh", ""));
    EXPECT_FALSE(findProgram("sh", nullptr));
    // A folder of that name is no program.
    EXPECT_FALSE(findProgram("bin", "/"));
}

}  // namespace
