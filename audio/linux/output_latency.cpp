#include "audio/linux/output_latency.h"

#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace audio {

namespace {

// How often the server is asked, and how long an answer may take to count:
// the moment of a slow answer is too uncertain to place the sound by.
constexpr double askEverySeconds = 0.01;
constexpr double slowestAnswerSeconds = 0.002;
constexpr double connectSeconds = 2.0;
// Each answer gives the frames heard at its moment as the frames the device
// has taken less those the server holds. But what the device has taken may
// still wait on our side of the server, which the server cannot count: SDL's
// Pulse driver passes a block on in the pieces the server asks for. Such an
// answer puts the sound too far on, never too early; the answers taken when
// nothing waited are the lowest. So the heard position follows the second
// lowest of the latest answers (not the lowest, so one stray answer cannot
// pull it): a quarter second of them, which holds the ends of several
// blocks, and lets the clock follow within that time when the server moves
// the sound (an underrun on a busy machine does).
constexpr size_t answersKept = 24;
constexpr size_t answersNeeded = 8;
constexpr size_t answerRank = 1;
constexpr size_t handoversKept = 256;

// SDL's drivers that play into a server speaking the Pulse protocol. ALSA is
// among them, for ALSA's default device is the server on most desktops; when
// it is not, no stream of ours is found and nothing changes.
bool mayRunThroughPulse(const char* driver)
{
    if (!driver) return false;
    for (const char* name : {"pulseaudio", "pipewire", "alsa"})
        if (std::strcmp(driver, name) == 0) return true;
    return false;
}

struct Handover {
    double at;
    uint64_t framesHanded;
};

struct Answer {
    double at;        // middle of the question's round trip
    double seconds;   // queued ahead of the speaker then
};

}  // namespace

struct OutputLatency::State {
    uint32_t rate = 0;
    Clock clock = nullptr;

    std::mutex mutex;
    std::vector<Handover> handovers = std::vector<Handover>(handoversKept);
    size_t handoverCount = 0;
    size_t handoverNext = 0;
    std::vector<Answer> pending;
    // The heard position is rate * t + offset; one offset per answer.
    double offsets[answersKept] = {};
    size_t offsetCount = 0;
    size_t offsetNext = 0;
    uint64_t answerCount = 0;

    std::atomic<bool> stopping{false};
    pa_mainloop* loop = nullptr;   // guarded by mutex; woken to stop
    std::thread worker;

    void absorbPending();
    bool framesHandedAt(double at, uint64_t& frames) const;
    void run();
};

bool OutputLatency::State::framesHandedAt(double at, uint64_t& frames) const
{
    for (size_t age = 1; age <= handoverCount; ++age) {
        const Handover& h = handovers[(handoverNext + handoversKept - age) % handoversKept];
        if (h.at <= at) {
            frames = h.framesHanded;
            return true;
        }
    }
    return false;   // before the oldest handover kept, or before the first
}

void OutputLatency::State::absorbPending()
{
    for (const Answer& a : pending) {
        uint64_t handed = 0;
        if (!framesHandedAt(a.at, handed)) continue;
        const double heard = static_cast<double>(handed) - a.seconds * rate;
        offsets[offsetNext] = heard - a.at * rate;
        offsetNext = (offsetNext + 1) % answersKept;
        offsetCount = std::min(offsetCount + 1, answersKept);
    }
    pending.clear();
}

namespace {

// One step of the server connection's loop, waiting at most seconds.
bool step(pa_mainloop* loop, double seconds)
{
    if (pa_mainloop_prepare(loop, static_cast<int>(std::max(0.0, seconds) * 1e6)) < 0) return false;
    if (pa_mainloop_poll(loop) < 0) return false;
    return pa_mainloop_dispatch(loop) >= 0;
}

struct StreamSearch {
    std::string pid;
    uint32_t index = PA_INVALID_INDEX;
    bool done = false;
};

struct LatencyQuestion {
    bool done = false;
    bool found = false;
    double seconds = 0.0;
};

void onSinkInput(pa_context*, const pa_sink_input_info* info, int eol, void* user)
{
    auto* search = static_cast<StreamSearch*>(user);
    if (eol) {
        search->done = true;
        return;
    }
    const char* pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
    // The newest stream of this process is the device just opened.
    if (pid && search->pid == pid && (search->index == PA_INVALID_INDEX || info->index > search->index))
        search->index = info->index;
}

void onLatency(pa_context*, const pa_sink_input_info* info, int eol, void* user)
{
    auto* q = static_cast<LatencyQuestion*>(user);
    if (eol) {
        q->done = true;
        return;
    }
    q->found = true;
    q->seconds = static_cast<double>(info->buffer_usec + info->sink_usec) / 1e6;
}

}  // namespace

void OutputLatency::State::run()
{
    pa_mainloop* ml = pa_mainloop_new();
    if (!ml) return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        loop = ml;
    }
    pa_context* context = pa_context_new(pa_mainloop_get_api(ml), "invite clock");
    auto alive = [&] { return !stopping && PA_CONTEXT_IS_GOOD(pa_context_get_state(context)); };
    // Wait for the operation's answer; false when the connection or the
    // engine went away first.
    auto await = [&](pa_operation* op, const bool& done) {
        if (!op) return false;
        while (!done && alive())
            if (!step(ml, 0.1)) break;
        pa_operation_unref(op);
        return done;
    };
    // Never start a server of our own: only one that already plays our sound
    // can say when it is heard.
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        const double giveUp = clock() + connectSeconds;
        while (alive() && pa_context_get_state(context) != PA_CONTEXT_READY && clock() < giveUp) step(ml, 0.1);
        uint32_t index = PA_INVALID_INDEX;
        while (alive() && pa_context_get_state(context) == PA_CONTEXT_READY) {
            const double asked = clock();
            if (index == PA_INVALID_INDEX) {
                StreamSearch search;
                search.pid = std::to_string(getpid());
                if (!await(pa_context_get_sink_input_info_list(context, onSinkInput, &search), search.done)) break;
                index = search.index;
            } else {
                LatencyQuestion q;
                if (!await(pa_context_get_sink_input_info(context, index, onLatency, &q), q.done)) break;
                const double answered = clock();
                // PipeWire's Pulse service (0.3) answers 0 for a stream it does
                // not own, which would put the sound at the device's door: an
                // answer of nothing queued is taken as not knowing.
                if (!q.found) {
                    index = PA_INVALID_INDEX;   // the stream is gone; look again
                } else if (answered - asked <= slowestAnswerSeconds && q.seconds > 0.0) {
                    std::lock_guard<std::mutex> lock(mutex);
                    pending.push_back({(asked + answered) / 2, q.seconds});
                    ++answerCount;
                }
            }
            const double next = asked + askEverySeconds;
            for (double now = clock(); now < next && alive(); now = clock())
                if (!step(ml, next - now)) break;
        }
        pa_context_disconnect(context);
    }
    if (context) pa_context_unref(context);
    {
        std::lock_guard<std::mutex> lock(mutex);
        loop = nullptr;
    }
    pa_mainloop_free(ml);
}

OutputLatency::OutputLatency(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<OutputLatency> OutputLatency::start(const char* driver, uint32_t rate, Clock clock)
{
    if (!mayRunThroughPulse(driver) || rate == 0 || !clock) return nullptr;
    auto state = std::make_unique<State>();
    state->rate = rate;
    state->clock = clock;
    State* s = state.get();
    s->worker = std::thread([s] { s->run(); });
    return std::unique_ptr<OutputLatency>(new OutputLatency(std::move(state)));
}

OutputLatency::~OutputLatency()
{
    state_->stopping = true;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->loop) pa_mainloop_wakeup(state_->loop);
    }
    state_->worker.join();
}

void OutputLatency::handedOver(double at, uint64_t framesHanded)
{
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    // Answers are matched with the handovers before them, so they are taken
    // in before the next handover can hide where they belong.
    s.absorbPending();
    s.handovers[s.handoverNext] = {at, framesHanded};
    s.handoverNext = (s.handoverNext + 1) % handoversKept;
    s.handoverCount = std::min(s.handoverCount + 1, handoversKept);
}

bool OutputLatency::heardFrames(double now, uint64_t framesHanded, double& frames)
{
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    s.absorbPending();
    if (s.offsetCount < answersNeeded) return false;
    double sorted[answersKept] = {};
    std::copy(s.offsets, s.offsets + s.offsetCount, sorted);
    const size_t rank = answerRank;
    std::nth_element(sorted, sorted + rank, sorted + s.offsetCount);
    const double heard = now * s.rate + sorted[rank];
    frames = std::clamp(heard, 0.0, static_cast<double>(framesHanded));
    return true;
}

uint64_t OutputLatency::readings() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->answerCount;
}

}  // namespace audio
