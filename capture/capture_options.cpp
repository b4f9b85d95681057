/*
 * Turns a command line into CaptureOptions, settles those into a CapturePlan, and cuts the plan's
 * range into segments for worker processes. One table drives parsing, the help text and the
 * arguments handed to workers, so what captureArguments writes is what parseCaptureOptions reads.
 * makeCapturePlan then checks the options against each other: range and output size first, then
 * the kind of output, as the checks on a video need the size already settled. Failures come back
 * as false with a text in error; nothing here prints or exits.
 */
#include "capture/capture_options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <numeric>
#include <string_view>

#include "capture/frame_timing.h"

namespace capture {

namespace {

// These limits are also written out as plain text in the option table's messages, so a change here
// needs the same change there.
constexpr int32_t maxSize = 8192;
constexpr int32_t maxOutputSize = 16384;
constexpr int32_t maxFps = 1000;
constexpr int32_t maxScale = 16;
// A day, 86400000 ms, fits an int32_t, and so does the sum of two such times, which settleRange
// forms from a start and a duration.
constexpr int64_t maxTimeMs = 24LL * 3600 * 1000;
constexpr int32_t maxJobs = 256;

// Scale filters that ffmpeg's scaler knows; "nearest" is ours.
constexpr const char* filters[] = {"nearest", "neighbor", "fast_bilinear", "bilinear", "bicubic", "bicublin",
                                   "area",    "gauss",    "sinc",          "lanczos",  "spline"};

// Takes digits alone, so a sign, a space or an empty text is refused. value is written only on
// success.
bool parseWhole(std::string_view text, int64_t limit, int64_t& value)
{
    // Twelve digits stay far inside 64 bits, so a long number cannot wrap round and pass the limit
    // test below. Leading zeros count towards the twelve.
    if (text.empty() || text.size() > 12) return false;
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > limit) return false;
    value = v;
    return true;
}

// "1.5", "70", "0.125s" or "1500ms": a time in seconds (or milliseconds),
// to the millisecond; read as integers so that no rounding creeps in.
bool parseTime(std::string_view text, int32_t& ms)
{
    int64_t value = 0;
    // This form is tried first because it ends in 's' too. It takes whole numbers only: "1.5ms"
    // fails on its dot. A bare "ms" is too short for this branch and fails further down as the
    // seconds text "m".
    if (text.size() > 2 && text.substr(text.size() - 2) == "ms") {
        if (!parseWhole(text.substr(0, text.size() - 2), maxTimeMs, value)) return false;
        ms = static_cast<int32_t>(value);
        return true;
    }
    if (!text.empty() && text.back() == 's') text.remove_suffix(1);
    const size_t dot = text.find('.');
    // Without a dot, find gives npos and substr takes the whole text.
    std::string_view whole = text.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    // "5." is refused: a dot must have digits after it.
    if (dot != std::string_view::npos && fraction.empty()) return false;
    // A fourth digit would be finer than a millisecond, and is refused rather than rounded away.
    if (fraction.size() > 3) return false;
    int64_t seconds = 0;
    // ".5" is accepted with the seconds left at 0; a text with neither part, such as "s" alone, is
    // refused.
    if (whole.empty() ? fraction.empty() : !parseWhole(whole, maxTimeMs / 1000, seconds)) return false;
    int64_t thousandths = 0;
    if (!fraction.empty()) {
        if (!parseWhole(fraction, 999, thousandths)) return false;
        // Fills the fraction up to three digits: "5" becomes 500, and "05" becomes 50, since the
        // loop counts the characters written and not the value read.
        for (size_t i = fraction.size(); i < 3; ++i) thousandths *= 10;
    }
    value = seconds * 1000 + thousandths;
    // Still needed after the check on the seconds: "86400.5" passes that one with 86400 and is
    // over the day only with its fraction.
    if (value > maxTimeMs) return false;
    ms = static_cast<int32_t>(value);
    return true;
}

// Splits at the first 'x'; a second one lands in the height and fails there as a non-digit. Both
// sides must be from 1 to limit, and width and height are left alone unless both are good.
bool parseSize(std::string_view text, int32_t limit, int32_t& width, int32_t& height)
{
    const size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    int64_t w = 0, h = 0;
    if (!parseWhole(text.substr(0, x), limit, w) || !parseWhole(text.substr(x + 1), limit, h)) return false;
    if (w < 1 || h < 1) return false;
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return true;
}

// A count starts at 1, so a field that still holds 0 or less can stand for an option not given.
bool parseCount(std::string_view text, int32_t limit, int32_t& value)
{
    int64_t v = 0;
    if (!parseWhole(text, limit, v) || v < 1) return false;
    value = static_cast<int32_t>(v);
    return true;
}

// An exact match, capitals included: "Lanczos" is not known.
bool knownFilter(std::string_view name)
{
    for (const char* f : filters)
        if (name == f) return true;
    return false;
}

// Decides between a video and a folder, whatever the letter case: "A.MP4" counts as a video.
bool endsWithMp4(const std::string& path)
{
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    // Lowers ASCII letters by hand, so the result does not depend on the locale.
    for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == ".mp4";
}

// The short form for error texts: 1500 gives "1.5 s" and 2000 gives "2 s". Trailing zeros are
// stripped only when the remainder is not 0, so a digit other than 0 stops the loop before it
// reaches the dot.
std::string seconds(int32_t ms)
{
    std::string text = std::to_string(ms / 1000);
    const int32_t rest = ms % 1000;
    if (rest != 0) {
        char fraction[8];
        std::snprintf(fraction, sizeof fraction, ".%03d", rest);
        text += fraction;
        while (text.back() == '0') text.pop_back();
    }
    return text + " s";
}

// The command line's options, one row each: how it is written, what it
// sets, what a bad value is told, and its lines of the help text (in their
// order). Parsing, the help text and the workers' command line all come
// from here, so an option is added by adding its row (and its field).
enum class Kind { flag, path, size, count, time, choice };

// A row reaches its field through a pointer to member. kind decides which of the four pointers are
// used; the builders below leave the others null, so a row whose kind and pointers disagree would
// follow a null one.
struct Option {
    const char* name;
    const char* shortName;    // "-o", or nullptr
    Kind kind;
    const char* valueName;    // in the help text; nullptr for a flag
    bool CaptureOptions::*flag;
    std::string CaptureOptions::*text;
    // A count, a time in milliseconds, or a size's width.
    int32_t CaptureOptions::*number;
    int32_t CaptureOptions::*second;   // a size's height
    // Rows for times hold 0 here, as parseTime applies its own limit of a day.
    int32_t limit;            // the largest number, or size
    const char* expected;     // what a bad value is told it should be
    const char* help;         // its lines, '\n' between them; {exitMs}: the exit's length
};

// The builders fill in the columns a kind has no use for, so that each row of the table names only
// what matters to it.
constexpr Option flagOption(const char* name, const char* shortName, bool CaptureOptions::*field, const char* help)
{
    return {name, shortName, Kind::flag, nullptr, field, nullptr, nullptr, nullptr, 0, "", help};
}
constexpr Option textOption(const char* name, const char* shortName, Kind kind, const char* valueName,
                            std::string CaptureOptions::*field, const char* expected, const char* help)
{
    return {name, shortName, kind, valueName, nullptr, field, nullptr, nullptr, 0, expected, help};
}
constexpr Option numberOption(const char* name, Kind kind, const char* valueName, int32_t CaptureOptions::*field,
                              int32_t limit, const char* expected, const char* help)
{
    return {name, nullptr, kind, valueName, nullptr, nullptr, field, nullptr, limit, expected, help};
}
constexpr Option sizeOption(const char* name, int32_t CaptureOptions::*width, int32_t CaptureOptions::*height,
                            int32_t limit, const char* expected, const char* help)
{
    return {name, nullptr, Kind::size, "WxH", nullptr, nullptr, width, height, limit, expected, help};
}

constexpr const char* timeExpected = "a time in seconds (like 1.5) or milliseconds (like 1500ms), to the millisecond";

using O = CaptureOptions;
// The filter row's message repeats the names in filters, and the help texts repeat default values,
// so those need changing together.
constexpr Option optionTable[] = {
    textOption("--output", "-o", Kind::path, "PATH", &O::output, "a path",
               "PATH ending in .mp4: an h.264 and AAC video (needs ffmpeg);\n"
               "any other PATH: a folder of frame_000000.png... and soundtrack.wav\n"
               "(default: invite.mp4 when ffmpeg is installed, else invite-frames)"),
    flagOption("--png", nullptr, &O::png, "PNG frames and a WAV, even when ffmpeg is installed"),
    sizeOption("--size", &O::width, &O::height, maxSize, "a size WxH from 1x1 to 8192x8192",
               "the window size the demo is drawn at (default 512x256)"),
    numberOption("--fps", Kind::count, "N", &O::fps, maxFps, "a whole number of frames per second from 1 to 1000",
                 "frames per second (default 60)"),
    numberOption("--start", Kind::time, "T", &O::startMs, 0, timeExpected, "demo time of the first frame (default 0)"),
    numberOption("--end", Kind::time, "T", &O::endMs, 0, timeExpected,
                 "end of the range (default: the soundtrack's end, or 70 s)"),
    numberOption("--duration", Kind::time, "T", &O::durationMs, 0, timeExpected,
                 "length of the range, instead of --end"),
    numberOption("--scale", Kind::count, "N", &O::scale, maxScale, "a whole factor from 1 to 16",
                 "write the frames N times larger"),
    sizeOption("--upscale", &O::upscaleWidth, &O::upscaleHeight, maxOutputSize, "a size WxH up to 16384x16384",
               "write the frames at WxH"),
    textOption("--filter", nullptr, Kind::choice, "NAME", &O::filter,
               "nearest, neighbor, fast_bilinear, bilinear, bicubic, bicublin, area, gauss, sinc, lanczos or spline",
               "how to upscale: nearest (default, exact pixel blocks) or one of\n"
               "ffmpeg's scale filters (bilinear, bicubic, lanczos, area, ...),\n"
               "which need a video output"),
    flagOption("--with-exit", nullptr, &O::withExit,
               "end as the program does on Escape: the pitch slides down and the\n"
               "sound fades out over {exitMs} ms while frames go on"),
    numberOption("--jobs", Kind::count, "N", &O::jobs, maxJobs, "a whole number of worker processes from 1 to 256",
                 "draw the range as N segments in N worker processes at once and\n"
                 "join them (default: one per core this may run on, at most 32)"),
    flagOption("--no-sound", nullptr, &O::noSound, "the frames alone: no soundtrack.wav, or a video without sound"),
    flagOption("--sound-only", nullptr, &O::soundOnly,
               "the soundtrack's WAV alone, at --output (default soundtrack.wav);\n"
               "no frames are drawn"),
    flagOption("--overwrite", nullptr, &O::overwrite,
               "replace the frames and soundtrack.wav of an earlier capture in the\n"
               "--output folder (without it, such a folder is refused)"),
    flagOption("--quiet", nullptr, &O::quiet, "no progress bar"),
    flagOption("--help", "-h", &O::help, "this text"),
};

// Compares whole names, so a shortened "--out" is not found. The pointer leads into the constant
// table and stays good for the whole run; nullptr means no such option.
const Option* findOption(std::string_view name)
{
    for (const Option& o : optionTable)
        if (name == o.name || (o.shortName != nullptr && name == o.shortName)) return &o;
    return nullptr;
}

// Reads the value of one option into options; false when it is not one.
bool readValue(const Option& o, std::string_view value, CaptureOptions& into)
{
    // A path or filter name is stored before it is judged, while sizes, counts and times are
    // stored only when good. After a false, into may therefore hold a refused text.
    switch (o.kind) {
    case Kind::flag: into.*o.flag = true; return true;
    case Kind::path: into.*o.text = std::string(value); return !value.empty();
    case Kind::choice: into.*o.text = std::string(value); return knownFilter(value);
    case Kind::size: return parseSize(value, o.limit, into.*o.number, into.*o.second);
    case Kind::count: return parseCount(value, o.limit, into.*o.number);
    case Kind::time: return parseTime(value, into.*o.number);
    }
    return false;
}

// The value as the parser reads it back; times to the millisecond.
std::string valueText(const Option& o, const CaptureOptions& from)
{
    switch (o.kind) {
    case Kind::flag: return std::string();
    case Kind::path:
    case Kind::choice: return from.*o.text;
    case Kind::size: return std::to_string(from.*o.number) + "x" + std::to_string(from.*o.second);
    case Kind::count: return std::to_string(from.*o.number);
    // Written in milliseconds, the unit the field holds, so a worker reads back the same integer:
    // 1500 goes out as "1500ms".
    case Kind::time: return std::to_string(from.*o.number) + "ms";
    }
    return std::string();
}

bool isDefault(const Option& o, const CaptureOptions& from)
{
    // A default-made CaptureOptions is the one reference for what counts as not given. It is built
    // on the first call and kept.
    static const CaptureOptions defaults;
    switch (o.kind) {
    case Kind::flag: return from.*o.flag == defaults.*o.flag;
    case Kind::path:
    case Kind::choice: return from.*o.text == defaults.*o.text;
    // A size differs as soon as one side does, as both are written together.
    case Kind::size: return from.*o.number == defaults.*o.number && from.*o.second == defaults.*o.second;
    case Kind::count:
    case Kind::time: return from.*o.number == defaults.*o.number;
    }
    return true;
}

// One option's lines of the help text: its name and value in a column of
// their own, its text beside them.
std::string helpLines(const Option& o)
{
    // Width of the name column: "--output PATH" has 13 characters and gets 3 spaces. A name of 16
    // or more would get a single space and push its text to the right.
    constexpr size_t column = 16;
    std::string left = o.name;
    if (o.valueName != nullptr) left += std::string(" ") + o.valueName;
    std::string help = o.help;
    const std::string mark = "{exitMs}";
    // The length of the exit is asked of the farewell itself, so the help text follows it when it
    // changes.
    if (const size_t at = help.find(mark); at != std::string::npos)
        help.replace(at, mark.size(), std::to_string(audio::farewellMs(audio::farewell)));
    std::string text;
    size_t from = 0;
    while (from <= help.size()) {
        // The last line has no '\n' after it: find then gives npos, min turns that into the end of
        // the text, and from moves past it to end the loop.
        const size_t end = std::min(help.find('\n', from), help.size());
        text += "  " + left + std::string(column > left.size() ? column - left.size() : 1, ' ') +
                help.substr(from, end - from) + "\n";
        // Only the first line carries the name; the next ones are padded with spaces over the full
        // column.
        left.clear();
        from = end + 1;
    }
    return text;
}

// The range: --end or --duration, else the soundtrack's end (or the
// fallback when it is not known).
bool settleRange(const CaptureOptions& options, int32_t soundtrackMs, CapturePlan& p, std::string& error)
{
    // A negative value means not given, so "--end 0" still counts as given and clashes with
    // --duration.
    if (options.endMs >= 0 && options.durationMs >= 0) {
        error = "--end and --duration exclude each other";
        return false;
    }
    if (options.durationMs >= 0)
        p.endMs = options.startMs + options.durationMs;
    else if (options.endMs >= 0)
        p.endMs = options.endMs;
    else if (soundtrackMs == soundtrackNotOpenedYet)
        // The end is the soundtrack's, not known yet: a start past the
        // fallback may still lie within it.
        p.endMs = std::max(fallbackEndMs, options.startMs + 1);
    else
        p.endMs = soundtrackMs > 0 ? soundtrackMs : fallbackEndMs;
    // Catches a duration of 0, an --end at or before --start, and a start at or past the end of a
    // soundtrack whose length is known. It relies on makeCapturePlan having copied startMs into
    // the plan.
    if (p.endMs <= p.startMs) {
        error = "the range is empty: it ends at " + seconds(p.endMs) + " and starts at " + seconds(p.startMs);
        return false;
    }
    return true;
}

// The size the frames are written at: --scale or --upscale, else the
// drawn size.
bool settleOutputSize(const CaptureOptions& options, CapturePlan& p, std::string& error)
{
    // Even "--scale 1" clashes with --upscale, though it changes nothing by itself. Testing the
    // upscale width is enough, since parseSize sets both sides or neither.
    if (options.scale > 0 && options.upscaleWidth > 0) {
        error = "--scale and --upscale exclude each other";
        return false;
    }
    p.outputWidth = p.width;
    p.outputHeight = p.height;
    if (options.scale > 0) {
        // The largest product the parser allows, 8192 * 16 = 131072, fits an int32_t, so the limit
        // can be tested after multiplying.
        p.outputWidth = p.width * options.scale;
        p.outputHeight = p.height * options.scale;
    } else if (options.upscaleWidth > 0) {
        p.outputWidth = options.upscaleWidth;
        p.outputHeight = options.upscaleHeight;
    }
    // Mostly a matter of --scale: 8192 wide at scale 2 gives 16384 and passes, at scale 3 it gives
    // 24576 and is refused.
    if (p.outputWidth > maxOutputSize || p.outputHeight > maxOutputSize) {
        error = "the frames would be " + std::to_string(p.outputWidth) + "x" + std::to_string(p.outputHeight) +
                ", larger than 16384x16384";
        return false;
    }
    return true;
}

// --sound-only: a WAV file, drawn by one process.
bool settleSoundOnly(const CaptureOptions& options, bool mp4, CapturePlan& p, std::string& error)
{
    if (options.noSound) {
        error = "--sound-only and --no-sound exclude each other";
        return false;
    }
    // An .mp4 path is refused here because the path alone would otherwise promise a video.
    if (options.png || mp4) {
        error = "--sound-only writes a WAV file, not " + std::string(options.png ? "PNG frames" : "a video");
        return false;
    }
    p.kind = OutputKind::sound;
    p.output = options.output.empty() ? defaultSoundOutput : options.output;
    // Replaces the number of jobs copied from the options, so --jobs has no effect on this kind of
    // output.
    p.jobs = 1;
    return true;
}

// A video or a folder of pictures, from the path and ffmpeg's presence.
bool settleFramesOutput(const CaptureOptions& options, bool mp4, bool haveFfmpeg, CapturePlan& p, std::string& error)
{
    p.sound = !options.noSound;
    if (options.png && mp4) {
        error = "--png writes a folder of pictures, but --output " + options.output + " names a video";
        return false;
    }
    if (options.output.empty()) {
        // With no path given, the missing ffmpeg quietly turns the default into a folder. A path
        // ending in .mp4 keeps its kind below, and checkVideo then refuses it when ffmpeg is
        // missing.
        p.kind = haveFfmpeg && !options.png ? OutputKind::video : OutputKind::pictures;
        p.output = p.kind == OutputKind::video ? "invite.mp4" : "invite-frames";
    } else {
        p.kind = mp4 ? OutputKind::video : OutputKind::pictures;
        p.output = options.output;
    }
    return true;
}

// What ffmpeg needs of a video; PNG frames take no ffmpeg filter.
bool checkVideo(bool haveFfmpeg, const CapturePlan& p, std::string& error)
{
    // Pictures need none of the checks that follow; they must only keep to "nearest".
    if (p.kind != OutputKind::video) {
        if (p.filter == "nearest") return true;
        error = "--filter " + p.filter + " is ffmpeg's and needs a video output; PNG frames are upscaled "
                "by nearest neighbour";
        return false;
    }
    if (!haveFfmpeg) {
        error = "ffmpeg is not installed (not found in PATH), so " + p.output +
                " cannot be written; use --png, or an --output folder, for PNG frames and a WAV";
        return false;
    }
    // It is the written size that counts, not the drawn one: 511x256 is refused as it is, but at
    // --scale 2 it becomes 1022x512 and passes.
    if (p.outputWidth % 2 != 0 || p.outputHeight % 2 != 0) {
        error = "an h.264 video needs an even width and height, and the frames would be " +
                std::to_string(p.outputWidth) + "x" + std::to_string(p.outputHeight);
        return false;
    }
    if (!ffmpegTakesSize(p.outputWidth, p.outputHeight)) {
        error = "ffmpeg takes no frames as large as " + std::to_string(p.outputWidth) + "x" +
                std::to_string(p.outputHeight) + " (it wants (width + 128) x (height + 128) below " +
                std::to_string(INT_MAX / 8 + 1) + " pixels); use a smaller size or --png";
        return false;
    }
    return true;
}

}  // namespace

const char* captureUsage()
{
    // Built once, on the first call, and kept, so the pointer returned stays good for later
    // callers.
    static const std::string usage = [] {
        std::string text = "usage: invite-capture [options]\n"
                           "Renders the demo off-screen at a fixed frame rate, with its soundtrack, to a video\n"
                           "or to PNG frames and a WAV file. Run it from the folder that holds data/.\n"
                           "\n";
        for (const Option& o : optionTable) text += helpLines(o);
        return text + "\n"
                      "Times T are in seconds (1.5, 70) or milliseconds (1500ms). The frame n shows demo\n"
                      "time start + floor(n * 1000 / fps) ms.\n";
    }();
    return usage.c_str();
}

// Stops at the first bad argument, with error set and the options before it already stored. When
// an option with a value comes twice, the last one wins. Whether options fit together is left to
// makeCapturePlan.
bool parseCaptureOptions(int argc, const char* const* argv, CaptureOptions& into, std::string& error)
{
    // Starts at 1, as argv[0] is the program's name.
    for (int i = 1; i < argc; ++i) {
        // "--name", "--name=value", or a short name alone.
        std::string_view arg = argv[i];
        std::string_view name = arg;
        std::string_view value;
        bool inlineValue = false;
        if (arg.substr(0, 2) == "--") {
            // Splits at the first '=', so a path may hold more of them: "--output=a=b" names
            // "a=b". Short names are not split, so "-o=x" is looked up whole and not found.
            if (const size_t eq = arg.find('='); eq != std::string_view::npos) {
                name = arg.substr(0, eq);
                value = arg.substr(eq + 1);
                // Kept apart from value because "--output=" has a value that is empty; without the
                // flag, the next argument would be taken in its place.
                inlineValue = true;
            }
        }
        const Option* o = findOption(name);
        if (o == nullptr) {
            error = (arg.substr(0, 2) == "--" ? "unknown option " : "unexpected argument ") + std::string(name);
            return false;
        }
        if (o->kind == Kind::flag) {
            if (inlineValue) {
                error = std::string(o->name) + " takes no value";
                return false;
            }
            readValue(*o, value, into);
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= argc) {
                error = std::string(o->name) + " needs a value";
                return false;
            }
            // The next argument is taken as it stands, even when it begins with "--". That lets
            // captureArguments pass a path of any shape.
            value = argv[++i];
        }
        if (!readValue(*o, value, into)) {
            error = std::string(o->name) + " " + std::string(value) + ": expected " + o->expected;
            return false;
        }
    }
    return true;
}

// Gives the options as a worker's command line, without a program name. Values equal to the
// default are left out, since the parser starts from the same defaults. Name and value are
// separate entries, so spaces need no quoting as long as no shell comes between.
std::vector<std::string> captureArguments(const CaptureOptions& from)
{
    std::vector<std::string> arguments;
    for (const Option& o : optionTable) {
        if (isDefault(o, from)) continue;
        arguments.push_back(o.name);
        if (o.kind != Kind::flag) arguments.push_back(valueText(o, from));
    }
    return arguments;
}

// Works on a copy and assigns plan only at the end, so a refused set of options leaves the
// caller's plan untouched.
bool makeCapturePlan(const CaptureOptions& options, bool haveFfmpeg, int32_t soundtrackMs, CapturePlan& plan,
                     std::string& error)
{
    CapturePlan p;
    p.width = options.width;
    p.height = options.height;
    p.fps = options.fps;
    p.startMs = options.startMs;
    p.withExit = options.withExit;
    p.quiet = options.quiet;
    p.filter = options.filter;
    p.jobs = options.jobs;
    // The range comes first and so has the first say when several things are wrong. The output
    // size must be settled before checkVideo, which reads it.
    if (!settleRange(options, soundtrackMs, p, error) || !settleOutputSize(options, p, error)) return false;
    const bool mp4 = endsWithMp4(options.output);
    // Sound alone skips checkVideo, so it works without ffmpeg.
    if (options.soundOnly) {
        if (!settleSoundOnly(options, mp4, p, error)) return false;
    } else if (!settleFramesOutput(options, mp4, haveFfmpeg, p, error) || !checkVideo(haveFfmpeg, p, error)) {
        return false;
    }
    plan = p;
    return true;
}

// Both sides are widened before the sum and the product, so large values cannot overflow an int.
// 16384x16384 gives 16512 * 16512 = 272646144, over the bound of 268435455, and is refused
// although it is within maxOutputSize.
bool ffmpegTakesSize(int32_t width, int32_t height)
{
    return (static_cast<int64_t>(width) + 128) * (static_cast<int64_t>(height) + 128) < INT_MAX / 8;
}

// One worker per core, each with one rasteriser thread, drew the demo fastest
// on 2, 4 and 16 cores: llvmpipe's threads of one context wait on each other
// between the many small passes of a frame, separate processes do not.
int32_t defaultJobs(int32_t cores) { return std::clamp(cores, 1, 32); }

// Shares the cores out among the jobs, rounding down: 16 cores and 3 jobs give 5 threads each.
// More jobs than cores still get 1 thread each, and a job count of 0 is taken as 1 rather than
// divided by.
int32_t rasteriserThreads(int32_t cores, int32_t jobs) { return std::max(1, cores / std::max(1, jobs)); }

// Cuts the range into segments that follow each other without gap or overlap, for at most jobs
// workers. Cuts fall only on frames at a whole millisecond, because a segment's start is kept in
// milliseconds. At 60 frames per second, a segment starting at frame 1 would start at 16 ms, and
// its third frame would show 16 + 33 = 49 ms, where the undivided range shows 50.
std::vector<Segment> splitRange(const CapturePlan& plan, int32_t jobs)
{
    const int64_t rangeFrames = framesBefore(plan.startMs, plan.endMs, plan.fps);
    const int64_t totalFrames = framesBefore(plan.startMs, endWithExitMs(plan), plan.fps);
    // Frame n is floor(n * 1000 / fps) ms after the start; it is a whole
    // number of ms exactly when n is a multiple of this step.
    const int64_t step = plan.fps / std::gcd(plan.fps, 1000);
    // Rounded up, so a last, shorter unit counts too. At 60 frames per second the step is 60 / 20
    // = 3 frames, or 50 ms, and 61 frames make 21 units.
    const int64_t units = (rangeFrames + step - 1) / step;
    // No more segments than units, so each one gets at least one frame. The inner max keeps the
    // upper bound at 1 when there are no units, as clamp needs its bounds in order.
    const int64_t n = std::clamp<int64_t>(jobs, 1, std::max<int64_t>(units, 1));
    std::vector<Segment> segments;
    for (int64_t k = 0; k < n; ++k) {
        Segment s;
        // Multiplies before dividing, which spreads the remainder over the segments. With 60
        // frames, a step of 3 and 3 jobs, the 20 units give first frames 0, 18 and 39, so the
        // segments hold 18, 21 and 21 frames.
        s.firstFrame = k * units / n * step;
        const bool last = k == n - 1;
        // The same formula as the next segment's firstFrame, so the two always meet. The last one
        // runs to the end of the range instead, and takes the frames of the exit as well when
        // there is one.
        const int64_t next = last ? (plan.withExit ? totalFrames : rangeFrames) : (k + 1) * units / n * step;
        s.frames = next - s.firstFrame;
        // Exact, as firstFrame is a multiple of step: frame 39 at 60 frames per second is 650 ms.
        // The product is formed in 64 bits and only the result is narrowed.
        s.startMs = plan.startMs + static_cast<int32_t>(s.firstFrame * 1000 / plan.fps);
        // For the last segment this is the end of the range without the exit, even though frames
        // counts the exit's frames; withExit tells the two cases apart.
        s.endMs = last ? plan.endMs : plan.startMs + static_cast<int32_t>(next * 1000 / plan.fps);
        s.withExit = last && plan.withExit;
        segments.push_back(s);
    }
    return segments;
}

// Searches the folders of a PATH-like list in order and tells only whether the program is there,
// not where. A null path finds nothing.
bool findProgram(const char* name, const char* path)
{
    if (path == nullptr) return false;
    std::string_view rest = path;
    while (true) {
        const size_t colon = rest.find(':');
        std::string folder(rest.substr(0, colon));
        // An empty entry, as in "/bin::/usr/bin" or after a trailing colon, means the current
        // folder, as POSIX has it for PATH.
        if (folder.empty()) folder = ".";
        const std::string candidate = folder + "/" + name;
        struct stat info {};
        // A folder of the same name may carry the execute bit as well, so it must be a regular
        // file too.
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return true;
        // This was the last entry. The test must come before the next line, where npos + 1 would
        // wrap to 0 and the loop would never move on.
        if (colon == std::string_view::npos) return false;
        rest.remove_prefix(colon + 1);
    }
}

}  // namespace capture
