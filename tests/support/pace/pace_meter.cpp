// The picture's pace against the sound a listener hears, measured from
// outside the program: the sound that reaches a sound server's sink (its
// monitor, read in 10 ms blocks, each stamped on arrival) and the demo times
// the program swaps (its frame log, each new line stamped as it appears),
// on one steady clock. The recording is placed on the soundtrack by
// matching it with the offline render of the same soundtrack, so every
// moment of the run has a demo time heard; each frame's demo time is then
// compared with the sound heard as it was swapped.
//
//   invite_pace_meter measure --source SOURCE --frames LOG --reference WAV
//                             --seconds N --out FOLDER [--wait S] [--ahead MS]
//       records until the frame log has run N seconds past the start of the
//       sound (giving up after S seconds, 120 by default), keeps what it
//       recorded in FOLDER (blocks.txt, frames.txt, heard.raw) and judges it
//   invite_pace_meter judge --reference WAV --out FOLDER [--ahead MS]
//       judges a recording kept before
//
// Judged: in each third of the run, the median offset of the picture from
// the sound heard lies within 20 ms (MS more ahead allowed: the part of an
// output's delay the program cannot know of, said where it is given); and
// over the run the demo time advances at the rate of the sound heard, within
// 1 %. Exit status 0 when both hold, 1 when not, 2 when nothing could be
// measured, 3 when not while the sound at the sink broke (the output ran dry
// or dropped sound) or the program drew no frame for 100 ms or more: a
// starved program, whose output's own count of the sound may have slipped.
#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t rate = 44100;
constexpr uint32_t blockFrames = rate / 100;   // 10 ms
constexpr double offsetLimitMs = 20.0;
constexpr double rateLimit = 0.01;
constexpr double breakMs = 2.0;         // a jump in the sound at the sink that counts as a break
constexpr double stallSeconds = 0.1;    // no frame for this long: the program was starved

double steadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct Block {
    uint64_t endFrame = 0;   // frames recorded up to the end of this block
    double arrival = 0.0;
};

struct Frame {
    double stamp = 0.0;
    double demoMs = 0.0;
};

struct Options {
    std::string mode, source, frames, reference, out;
    double seconds = 30.0, wait = 120.0, aheadMs = 0.0;
};

// ---- WAV ---------------------------------------------------------------

// A 16-bit stereo WAV at the meter's rate, as mono floats; empty if not one.
std::vector<float> readWav(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, &bytes[at], 4);
        return v;
    };
    auto u16 = [&](size_t at) {
        uint16_t v = 0;
        std::memcpy(&v, &bytes[at], 2);
        return v;
    };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(&bytes[8], "WAVE", 4) != 0)
        return {};
    bool formatOk = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = u32(at + 4);
        const size_t body = at + 8;
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && body + 16 <= bytes.size())
            formatOk = u16(body) == 1 && u16(body + 2) == 2 && u32(body + 4) == rate && u16(body + 14) == 16;
        if (std::memcmp(&bytes[at], "data", 4) == 0 && formatOk) {
            const size_t n = std::min<size_t>(size, bytes.size() - body) / 4;
            std::vector<float> mono(n);
            for (size_t i = 0; i < n; ++i) {
                int16_t s[2];
                std::memcpy(s, &bytes[body + i * 4], 4);
                mono[i] = (static_cast<float>(s[0]) + static_cast<float>(s[1])) / 65536.0f;
            }
            return mono;
        }
        at = body + size + (size & 1);
    }
    return {};
}

// ---- recording ---------------------------------------------------------

// Reads the monitor in 10 ms blocks on a thread of its own.
class Recorder {
public:
    bool start(const std::string& source, std::string& why)
    {
        pa_sample_spec spec{PA_SAMPLE_S16LE, rate, 2};
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.fragsize = blockFrames * 4;
        int error = 0;
        pa_ = pa_simple_new(nullptr, "invite pace meter", PA_STREAM_RECORD, source.c_str(), "heard", &spec, nullptr, &attr,
                            &error);
        if (!pa_) {
            why = std::string("cannot record ") + source + ": " + pa_strerror(error);
            return false;
        }
        thread_ = std::thread([this] { run(); });
        return true;
    }
    void stop()
    {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
        if (pa_) pa_simple_free(pa_);
        pa_ = nullptr;
    }
    ~Recorder() { stop(); }

    std::vector<int16_t> samples;
    std::vector<Block> blocks;
    std::mutex lock;

private:
    void run()
    {
        std::vector<int16_t> buffer(blockFrames * 2);
        uint64_t frames = 0;
        while (!stopping_) {
            int error = 0;
            if (pa_simple_read(pa_, buffer.data(), buffer.size() * 2, &error) < 0) break;
            const double arrival = steadySeconds();
            frames += blockFrames;
            std::lock_guard<std::mutex> guard(lock);
            samples.insert(samples.end(), buffer.begin(), buffer.end());
            blocks.push_back({frames, arrival});
        }
    }

    pa_simple* pa_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
};

// New complete lines of a growing file, each stamped when first seen.
class LogFollower {
public:
    explicit LogFollower(std::string path) : path_(std::move(path)) {}
    void poll(std::vector<Frame>& frames)
    {
        std::ifstream in(path_, std::ios::binary);
        if (!in) return;
        in.seekg(static_cast<std::streamoff>(read_));
        std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const double stamp = steadySeconds();
        size_t start = 0;
        for (size_t nl; (nl = chunk.find('\n', start)) != std::string::npos; start = nl + 1) {
            std::string line = chunk.substr(start, nl - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            char* end = nullptr;
            const double ms = std::strtod(line.c_str(), &end);
            if (!line.empty() && end && *end == '\0') frames.push_back({stamp, ms});
        }
        read_ += start;
    }

private:
    std::string path_;
    size_t read_ = 0;
};

// ---- placing the recording on the soundtrack -------------------------------

// Normalised correlation of a[0..n) with b[0..n), each less its mean when centred.
double correlation(const float* a, const float* b, size_t n, bool centred = false)
{
    double ma = 0, mb = 0;
    if (centred) {
        for (size_t i = 0; i < n; ++i) ma += a[i], mb += b[i];
        ma /= static_cast<double>(n);
        mb /= static_cast<double>(n);
    }
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        const double x = a[i] - ma, y = b[i] - mb;
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

std::vector<float> envelope(const std::vector<float>& s, size_t step)
{
    std::vector<float> e(s.size() / step);
    for (size_t b = 0; b < e.size(); ++b) {
        double sum = 0;
        for (size_t i = 0; i < step; ++i) sum += std::abs(s[b * step + i]);
        e[b] = static_cast<float>(sum / static_cast<double>(step));
    }
    return e;
}

// A stretch of the recording matched to the soundtrack: the recorded frame
// at its middle is the soundtrack's frame at referenceFrame.
struct Match {
    double recordedFrame = 0.0;
    double referenceFrame = 0.0;
    double score = 0.0;
};

constexpr size_t windowFrames = rate / 10;      // the stretch matched sample by sample
constexpr size_t windowStep = rate / 10;
constexpr size_t envelopeStep = 441;            // 10 ms
constexpr size_t envelopeWindow = 100;          // a second of envelope for the coarse match
constexpr double minimumScore = 0.9;

// The best lag (reference frame minus recorded frame) for the stretch at
// `at` among lags from..to, sample by sample.
std::pair<long, double> bestLag(const std::vector<float>& rec, const std::vector<float>& ref, size_t at, long from, long to)
{
    double best = -2;
    long lag = from;
    for (long l = from; l <= to; ++l) {
        const long r = static_cast<long>(at) + l;
        if (r < 0 || static_cast<size_t>(r) + windowFrames > ref.size()) continue;
        const double c = correlation(&rec[at], &ref[static_cast<size_t>(r)], windowFrames);
        if (c > best) best = c, lag = l;
    }
    return {lag, best};
}

// The soundtrack's frame for stretches of the recording, from the first one
// with sound on. The first is looked for in the soundtrack's first seconds
// (the program plays it from its start), each next one where the last one
// leads (only an output that ran dry lets the sound fall behind, and then it
// is looked for again a second either side).
std::vector<Match> placeRecording(const std::vector<float>& rec, const std::vector<float>& ref)
{
    std::vector<Match> matches;
    if (rec.size() < windowFrames || ref.size() < windowFrames) return matches;
    const std::vector<float> recEnv = envelope(rec, envelopeStep), refEnv = envelope(ref, envelopeStep);
    std::optional<long> lastLag;
    for (size_t at = 0; at + windowFrames <= rec.size(); at += windowStep) {
        double loud = 0;
        for (size_t i = 0; i < windowFrames; ++i) loud = std::max<double>(loud, std::abs(rec[at + i]));
        if (loud < 1e-3) continue;   // silence: nothing to place it by
        std::pair<long, double> found{0, -2};
        if (lastLag) found = bestLag(rec, ref, at, *lastLag - 44, *lastLag + 44);
        if (found.second < minimumScore) {
            // Coarse, by the envelope of a second from here, in 10 ms steps.
            const size_t block = at / envelopeStep;
            if (block + envelopeWindow > recEnv.size()) continue;
            long from, to;
            if (!lastLag) {
                from = -static_cast<long>(block);
                to = static_cast<long>(5 * rate / envelopeStep) - static_cast<long>(block);
            } else {
                from = *lastLag / static_cast<long>(envelopeStep) - 100;
                to = *lastLag / static_cast<long>(envelopeStep) + 100;
            }
            double best = -2;
            long coarse = 0;
            for (long lag = from; lag <= to; ++lag) {
                const long r = static_cast<long>(block) + lag;
                if (r < 0 || static_cast<size_t>(r) + envelopeWindow > refEnv.size()) continue;
                const double c = correlation(&recEnv[block], &refEnv[static_cast<size_t>(r)], envelopeWindow, true);
                if (c > best) best = c, coarse = lag;
            }
            if (best < 0.5) continue;
            const long centre = coarse * static_cast<long>(envelopeStep);
            found = bestLag(rec, ref, at, centre - 882, centre + 882);
        }
        if (found.second < minimumScore) continue;
        lastLag = found.first;
        const double middle = static_cast<double>(at) + windowFrames / 2.0;
        matches.push_back({middle, middle + static_cast<double>(found.first), found.second});
    }
    return matches;
}

// ---- judging -----------------------------------------------------------

double median(std::vector<double> v)
{
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

int judge(const Options& o, const std::vector<int16_t>& stereo, const std::vector<Block>& blocks,
          const std::vector<Frame>& frames)
{
    const std::vector<float> ref = readWav(o.reference);
    if (ref.empty()) {
        std::printf("pace: cannot read the soundtrack %s (16-bit stereo at %u Hz)\n", o.reference.c_str(), rate);
        return 2;
    }
    std::vector<float> rec(stereo.size() / 2);
    for (size_t i = 0; i < rec.size(); ++i)
        rec[i] = (static_cast<float>(stereo[2 * i]) + static_cast<float>(stereo[2 * i + 1])) / 65536.0f;
    if (blocks.empty()) {
        std::printf("pace: nothing was recorded\n");
        return 2;
    }
    // When a recorded frame reached the sink: the blocks come in order at the
    // sink's pace, and none arrives before its last frame was played, so the
    // earliest arrival for its place in the recording, among the blocks of
    // the next second, dates a block. (Looking no farther keeps the dates
    // right after a pause of the sink, when the blocks come later for good.)
    std::vector<double> late(blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) late[i] = blocks[i].arrival - static_cast<double>(blocks[i].endFrame) / rate;
    std::vector<double> origins(blocks.size());
    const size_t ahead = 100;   // a second of blocks
    double spread = 0.0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        origins[i] = *std::min_element(late.begin() + static_cast<long>(i),
                                       late.begin() + static_cast<long>(std::min(blocks.size(), i + ahead)));
        spread = std::max(spread, late[i] - origins[i]);
    }
    int pauses = 0;
    for (size_t i = 1; i < blocks.size(); ++i)
        if (origins[i] - origins[i - 1] > 0.05) ++pauses;
    std::printf("pace: %.1f s recorded; blocks came up to %.0f ms after their sound; the sink paused %d times\n",
                static_cast<double>(rec.size()) / rate, spread * 1000, pauses);

    const std::vector<Match> matches = placeRecording(rec, ref);
    if (matches.size() < 8) {
        std::printf("pace: the recording could not be placed on the soundtrack (%zu stretches matched)\n", matches.size());
        return 2;
    }
    // Where the sound at the sink broke: the soundtrack's place moved
    // against the recording between two stretches, by a silence the output
    // put in where it ran dry (negative) or sound it left out (positive).
    int breaks = 0;
    for (size_t i = 1; i < matches.size(); ++i) {
        const double moved = (matches[i].referenceFrame - matches[i].recordedFrame) -
                             (matches[i - 1].referenceFrame - matches[i - 1].recordedFrame);
        if (std::abs(moved) * 1000.0 / rate <= breakMs) continue;
        ++breaks;
        std::printf("pace: the sound at the sink broke at demo time %.2f s: %.1f ms %s\n",
                    matches[i].referenceFrame / rate, std::abs(moved) * 1000.0 / rate,
                    moved < 0 ? "of silence put in" : "of sound left out");
    }
    auto wallOf = [&](double recordedFrame) {
        const size_t block = std::min(origins.size() - 1, static_cast<size_t>(recordedFrame / blockFrames));
        return origins[block] + recordedFrame / rate;
    };
    // The demo time heard at a wall time: from the nearest matched stretch,
    // no farther than its own length away.
    auto heardMs = [&](double wall) -> std::optional<double> {
        const Match* nearest = nullptr;
        double distance = INFINITY;
        for (const Match& m : matches) {
            const double d = std::abs(wallOf(m.recordedFrame) - wall);
            if (d < distance) distance = d, nearest = &m;
        }
        if (!nearest || distance > 0.1) return std::nullopt;
        return (nearest->referenceFrame / rate + (wall - wallOf(nearest->recordedFrame))) * 1000.0;
    };

    // A frame's demo time was read after the frame before it was swapped and
    // before it was swapped itself: it keeps to the sound when it lies
    // between the sound heard at those two moments. Its offset is how far
    // it lies outside them (0 inside), so a machine slow to draw a frame
    // does not count against the clock, and a clock ahead or behind does.
    struct Point {
        double wall, heard, shown, offset;
    };
    std::vector<Point> points;
    std::vector<double> atSwap;
    for (size_t i = 1; i < frames.size(); ++i) {
        const std::optional<double> before = heardMs(frames[i - 1].stamp), h = heardMs(frames[i].stamp);
        if (!before || !h || *before < 1000.0) continue;
        const double t = frames[i].demoMs;
        const double offset = t < *before ? t - *before : t > *h ? t - *h : 0.0;
        points.push_back({frames[i].stamp, *h, t, offset});
        atSwap.push_back(t - *h);
    }
    if (points.size() < 100) {
        std::printf("pace: too few frames with sound heard beside them (%zu)\n", points.size());
        return 2;
    }
    const double span = (points.back().wall - points.front().wall);
    std::printf("pace: %zu frames over %.1f s, demo time heard %.1f to %.1f s\n", points.size(), span,
                points.front().heard / 1000, points.back().heard / 1000);

    // Where the program drew nothing for a while: a machine too busy to
    // run it, which starves whatever counts the sound in its process too.
    int stalls = 0;
    double longest = 0.0;
    for (size_t i = 1; i < frames.size(); ++i) {
        const double gap = frames[i].stamp - frames[i - 1].stamp;
        if (frames[i - 1].demoMs < 1000.0) continue;
        longest = std::max(longest, gap);
        if (gap >= stallSeconds) ++stalls;
    }
    std::printf("pace: frames came at most %.0f ms apart; %d gaps of %.0f ms or more\n", longest * 1000, stalls,
                stallSeconds * 1000);

    // Rate: the demo time shown against the demo time heard, fitted.
    double sh = 0, ss = 0, shh = 0, ssh = 0;
    const double n = static_cast<double>(points.size());
    for (const Point& p : points) sh += p.heard, ss += p.shown, shh += p.heard * p.heard, ssh += p.heard * p.shown;
    const double slope = (n * ssh - sh * ss) / (n * shh - sh * sh);
    // And against the wall clock, for the record.
    double sw = 0, sww = 0, swh = 0;
    for (const Point& p : points) sw += p.wall, sww += p.wall * p.wall, swh += p.wall * p.heard;
    const double soundPace = (n * swh - sw * sh) / (n * sww - sw * sw) / 1000.0;

    int failures = 0;
    std::vector<double> all;
    for (const Point& p : points) all.push_back(p.offset);
    std::printf("pace: each frame's time against the sound heard while it was drawn: median %+.1f ms, 5%% %+.1f, 95%% "
                "%+.1f, range %+.1f to %+.1f ms (positive: ahead)\n",
                median(all), percentile(all, 0.05), percentile(all, 0.95), percentile(all, 0.0), percentile(all, 1.0));
    std::printf("pace: against the sound heard as it was swapped: median %+.1f ms, 5%% %+.1f, 95%% %+.1f\n",
                median(atSwap), percentile(atSwap, 0.05), percentile(atSwap, 0.95));
    std::printf("pace: demo time shown per demo time heard %.4f; sound heard per wall second %.4f\n", slope, soundPace);
    if (o.aheadMs != 0.0) std::printf("pace: %.0f ms more ahead allowed for the output's own delay\n", o.aheadMs);
    const double t0 = points.front().wall;
    for (int third = 0; third < 3; ++third) {
        std::vector<double> part;
        for (const Point& p : points)
            if (static_cast<int>((p.wall - t0) / span * 3) == third || (third == 2 && p.wall - t0 >= span))
                part.push_back(p.offset);
        const double m = median(part);
        const bool ok = m >= -offsetLimitMs && m <= offsetLimitMs + o.aheadMs;
        std::printf("pace: third %d: median %+.1f ms over %zu frames%s\n", third + 1, m, part.size(), ok ? "" : "  FAIL");
        if (!ok) ++failures;
    }
    if (std::abs(slope - 1.0) > rateLimit) {
        std::printf("FAIL: the demo time runs at %.4f of the sound heard\n", slope);
        ++failures;
    }
    if (failures) std::printf("FAIL: the picture does not keep to the sound heard (20 ms, 1 %%)\n");
    if (failures && (breaks || stalls)) {
        std::printf("pace: the output broke or the program was starved during the run\n");
        return 3;
    }
    return failures ? 1 : 0;
}

// ---- files -------------------------------------------------------------

void keep(const Options& o, const std::vector<int16_t>& stereo, const std::vector<Block>& blocks,
          const std::vector<Frame>& frames)
{
    std::ofstream(o.out + "/heard.raw", std::ios::binary)
        .write(reinterpret_cast<const char*>(stereo.data()), static_cast<std::streamsize>(stereo.size() * 2));
    std::ofstream b(o.out + "/blocks.txt");
    b.precision(17);
    for (const Block& x : blocks) b << x.endFrame << ' ' << x.arrival << '\n';
    std::ofstream f(o.out + "/frames.txt");
    f.precision(17);
    for (const Frame& x : frames) f << x.stamp << ' ' << x.demoMs << '\n';
}

void load(const Options& o, std::vector<int16_t>& stereo, std::vector<Block>& blocks, std::vector<Frame>& frames)
{
    std::ifstream in(o.out + "/heard.raw", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    stereo.resize(bytes.size() / 2);
    std::memcpy(stereo.data(), bytes.data(), stereo.size() * 2);
    std::ifstream b(o.out + "/blocks.txt");
    for (Block x; b >> x.endFrame >> x.arrival;) blocks.push_back(x);
    std::ifstream f(o.out + "/frames.txt");
    for (Frame x; f >> x.stamp >> x.demoMs;) frames.push_back(x);
}

int measure(const Options& o)
{
    Recorder recorder;
    std::string why;
    if (!recorder.start(o.source, why)) {
        std::printf("pace: %s\n", why.c_str());
        return 2;
    }
    LogFollower follower(o.frames);
    std::vector<Frame> frames;
    const double giveUp = steadySeconds() + o.wait;
    // Done once the frames have gone on for the time asked after the first
    // one drawn a second into the soundtrack.
    std::optional<double> firstHeard;
    bool done = false;
    while (!done && steadySeconds() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const size_t before = frames.size();
        follower.poll(frames);
        for (size_t i = before; i < frames.size(); ++i) {
            if (!firstHeard && frames[i].demoMs >= 1000.0) firstHeard = frames[i].stamp;
            if (firstHeard && frames[i].stamp - *firstHeard >= o.seconds + 0.5) done = true;
        }
    }
    recorder.stop();
    keep(o, recorder.samples, recorder.blocks, frames);
    if (!done) std::printf("pace: the frame log did not run %.0f s within %.0f s (%zu frames)\n", o.seconds, o.wait, frames.size());
    // The files are done with: whoever runs this may end the program now.
    std::ofstream(o.out + "/recorded");
    return judge(o, recorder.samples, recorder.blocks, frames);
}

bool parse(int argc, char** argv, Options& o)
{
    if (argc < 2) return false;
    o.mode = argv[1];
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string k = argv[i], v = argv[i + 1];
        if (k == "--source") o.source = v;
        else if (k == "--frames") o.frames = v;
        else if (k == "--reference") o.reference = v;
        else if (k == "--out") o.out = v;
        else if (k == "--seconds") o.seconds = std::atof(v.c_str());
        else if (k == "--wait") o.wait = std::atof(v.c_str());
        else if (k == "--ahead") o.aheadMs = std::atof(v.c_str());
        else return false;
    }
    if (o.reference.empty() || o.out.empty()) return false;
    if (o.mode == "measure") return !o.source.empty() && !o.frames.empty();
    return o.mode == "judge";
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: invite_pace_meter measure --source SOURCE --frames LOG --reference WAV --seconds N "
                             "--out FOLDER [--wait S] [--ahead MS]\n"
                             "       invite_pace_meter judge --reference WAV --out FOLDER [--ahead MS]\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (o.mode == "judge") {
        std::vector<int16_t> stereo;
        std::vector<Block> blocks;
        std::vector<Frame> frames;
        load(o, stereo, blocks, frames);
        return judge(o, stereo, blocks, frames);
    }
    return measure(o);
}
