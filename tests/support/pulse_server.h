#pragma once

// A PulseAudio server of the test's own, with a null sink, in a private
// folder that goes when the server stops; and a second opinion on what the
// listener hears, asked of that server directly. Header only, so the
// benchmarks can use it too.

#include <fcntl.h>
#include <pulse/pulseaudio.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_engine.h"

extern char** environ;

namespace pulsetest {

inline double steadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A client connection driven by a loop of its own, for short questions.
class Connection {
public:
    Connection()
    {
        loop_ = pa_mainloop_new();
        context_ = pa_context_new(pa_mainloop_get_api(loop_), "invite clock test");
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return;
        const double giveUp = steadySeconds() + 2.0;
        while (steadySeconds() < giveUp) {
            const pa_context_state_t s = pa_context_get_state(context_);
            if (s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s)) break;
            pa_mainloop_iterate(loop_, 0, nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~Connection()
    {
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        pa_mainloop_free(loop_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool ready() const { return pa_context_get_state(context_) == PA_CONTEXT_READY; }

    // The newest playback stream of this process; PA_INVALID_INDEX if none.
    uint32_t ownStream()
    {
        struct Search {
            std::string pid = std::to_string(getpid());
            uint32_t index = PA_INVALID_INDEX;
            bool done = false;
        } search;
        auto cb = [](pa_context*, const pa_sink_input_info* i, int eol, void* user) {
            auto* s = static_cast<Search*>(user);
            if (eol) {
                s->done = true;
                return;
            }
            const char* pid = pa_proplist_gets(i->proplist, PA_PROP_APPLICATION_PROCESS_ID);
            if (pid && s->pid == pid && (s->index == PA_INVALID_INDEX || i->index > s->index)) s->index = i->index;
        };
        if (!run(pa_context_get_sink_input_info_list(context_, cb, &search), search.done)) return PA_INVALID_INDEX;
        return search.index;
    }

    // What the server holds of the stream ahead of the speaker, in seconds;
    // empty when it does not say (PipeWire's Pulse service answers 0).
    std::optional<double> latency(uint32_t stream)
    {
        struct Answer {
            bool done = false;
            std::optional<double> seconds;
        } answer;
        auto cb = [](pa_context*, const pa_sink_input_info* i, int eol, void* user) {
            auto* a = static_cast<Answer*>(user);
            if (eol) a->done = true;
            else if (i->buffer_usec + i->sink_usec > 0) a->seconds = static_cast<double>(i->buffer_usec + i->sink_usec) / 1e6;
        };
        if (!run(pa_context_get_sink_input_info(context_, stream, cb, &answer), answer.done)) return std::nullopt;
        return answer.seconds;
    }

private:
    bool run(pa_operation* op, const bool& done)
    {
        if (!op) return false;
        while (!done && ready())
            if (pa_mainloop_iterate(loop_, 1, nullptr) < 0) break;
        pa_operation_unref(op);
        return done;
    }

    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
};

// pulseaudio with one null sink, its socket, cookie and state in a folder
// of its own under the temporary folder; this process's clients are pointed
// at it while it runs. Stopping it (or the destructor) ends the server,
// gives the environment back and removes the folder.
class Server {
public:
    Server() = default;
    ~Server() { stop(); }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Empty when it runs; otherwise why not.
    std::string start()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "invite_pulse_XXXXXX").string();
        if (!mkdtemp(tmpl.data())) return "cannot make a private folder";
        dir_ = tmpl;
        const std::string home = dir_ + "/home", run = dir_ + "/run";
        std::filesystem::create_directories(home);
        std::filesystem::create_directories(run);
        chmod(run.c_str(), 0700);
        std::ofstream(dir_ + "/client.conf") << "autospawn = no\n";

        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            if (v.rfind("HOME=", 0) == 0 || v.rfind("XDG_", 0) == 0 || v.rfind("PULSE_", 0) == 0) continue;
            env.push_back(v);
        }
        env.push_back("HOME=" + home);
        env.push_back("XDG_RUNTIME_DIR=" + run);
        env.push_back("XDG_CONFIG_HOME=" + home + "/.config");
        env.push_back("XDG_STATE_HOME=" + home + "/.state");
        const std::vector<std::string> args = {
            "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
            "--log-target=stderr", "--load=module-native-protocol-unix auth-anonymous=1 socket=" + dir_ + "/native",
            "--load=module-null-sink sink_name=invite_null rate=44100",
        };
        std::vector<char*> argv, envp;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        const std::string log = dir_ + "/server.log";
        posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        const int spawned = posix_spawnp(&pid_, "pulseaudio", &files, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&files);
        if (spawned != 0) {
            pid_ = 0;
            return "cannot run pulseaudio: " + std::string(std::strerror(spawned));
        }
        pointClientsHere();
        const double giveUp = steadySeconds() + 10.0;
        while (steadySeconds() < giveUp) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return "pulseaudio exited at start: " + logTail();
            }
            if (std::filesystem::exists(dir_ + "/native") && Connection().ready()) return {};
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return "pulseaudio did not answer within 10 s: " + logTail();
    }

    void stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            const double giveUp = steadySeconds() + 5.0;
            while (waitpid(pid_, &status, WNOHANG) == 0) {
                if (steadySeconds() > giveUp) {
                    kill(pid_, SIGKILL);
                    waitpid(pid_, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            pid_ = 0;
        }
        for (auto& [name, value] : saved_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
        saved_.clear();
        if (!dir_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(dir_, ignored);
            dir_.clear();
        }
    }

private:
    void pointClientsHere()
    {
        const std::pair<const char*, std::string> vars[] = {
            {"PULSE_SERVER", "unix:" + dir_ + "/native"},
            {"PULSE_COOKIE", dir_ + "/cookie"},
            {"PULSE_CLIENTCONFIG", dir_ + "/client.conf"},
            {"PULSE_RUNTIME_PATH", dir_ + "/run"},
        };
        for (const auto& [name, value] : vars) {
            const char* old = std::getenv(name);
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            setenv(name, value.c_str(), 1);
        }
    }

    std::string logTail() const
    {
        std::ifstream in(dir_ + "/server.log");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return text.size() > 600 ? text.substr(text.size() - 600) : text;
    }

    std::string dir_;
    pid_t pid_ = 0;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The clock against the server at one moment: the engine's heard frames
// (taken just before and just after the question), and the frames the server
// says are heard (handed over, less what it holds ahead of the speaker),
// each less the frames the output rate gives since the engine's time 0.
// Empty when the moment cannot be placed: a block was handed over during the
// question or just before it (it may still be on its way to the server), or
// the answer was slow.
struct Look {
    double at = 0.0;      // the engine's time, seconds
    double clock = 0.0;   // the engine's heard frames
    double fixed = 0.0;   // the same by a fixed queue depth for the driver
    double server = 0.0;  // the server's heard frames
};

inline std::optional<Look> look(audio::AudioEngine& engine, Connection& server, uint32_t stream, uint32_t rate)
{
    const audio::DeviceTiming before = engine.deviceTiming();
    const std::optional<double> latency = server.latency(stream);
    const audio::DeviceTiming after = engine.deviceTiming();
    if (!latency || before.framesHanded != after.framesHanded || before.framesHanded == 0) return std::nullopt;
    if (after.nowSeconds - before.nowSeconds > 0.002) return std::nullopt;
    if (before.nowSeconds - before.lastHandoverSeconds < 0.001) return std::nullopt;
    const double at = (before.nowSeconds + after.nowSeconds) / 2;
    const double handed = static_cast<double>(before.framesHanded);
    const double queued = before.lastBlockFrames + before.framesBeyondBlock - (at - before.lastHandoverSeconds) * rate;
    Look l;
    l.at = at;
    l.clock = (before.heardFrames + after.heardFrames) / 2 - at * rate;
    l.fixed = handed - std::max(0.0, queued) - at * rate;
    l.server = handed - *latency * rate - at * rate;
    return l;
}

// Errors against what is heard, in milliseconds; positive: ahead of the
// sound. What the server says is heard is exact only when nothing of ours
// waits between the device and the server (SDL's Pulse driver passes a block
// on in the pieces the server asks for, and the server cannot count what it
// has not been given): then it is lowest. So the sound is taken to run along
// the low edge of the server's answers (their 3rd percentile within a tenth
// of a second either side: an underrun moves the sound for good), and the
// spread of the answers above it is given beside.
struct Errors {
    double mean = 0.0;    // mean error
    double worst = 0.0;   // largest error
    double median = 0.0;  // half of the errors are smaller
    double p95 = 0.0;     // 95% of the errors are smaller
    double fixedMean = 0.0, fixedWorst = 0.0;
    double serverSpread = 0.0;   // the most an answer lay above the low edge
    int jumps = 0;                 // times the sound moved by more than 1 ms (underruns)
};

inline Errors errors(const std::vector<Look>& looks, uint32_t rate)
{
    Errors e;
    if (looks.empty()) return e;
    const double ms = 1000.0 / rate;
    std::vector<double> off, fixedOff;
    double spread = 0.0, lastHeard = 0.0;
    for (const Look& l : looks) {
        std::vector<double> near;
        for (const Look& m : looks)
            if (std::abs(m.at - l.at) <= 0.1) near.push_back(m.server);
        std::sort(near.begin(), near.end());
        const double heard = near[near.size() * 3 / 100];
        if (&l != &looks.front() && std::abs(heard - lastHeard) * ms > 1.0) ++e.jumps;
        lastHeard = heard;
        spread = std::max(spread, (l.server - heard) * ms);
        off.push_back((l.clock - heard) * ms);
        fixedOff.push_back((l.fixed - heard) * ms);
    }
    const double n = static_cast<double>(looks.size());
    for (size_t i = 0; i < off.size(); ++i) {
        e.mean += off[i] / n;
        e.fixedMean += fixedOff[i] / n;
        e.fixedWorst = std::max(e.fixedWorst, std::abs(fixedOff[i]));
        off[i] = std::abs(off[i]);
    }
    std::sort(off.begin(), off.end());
    e.worst = off.back();
    e.median = off[off.size() / 2];
    e.p95 = off[off.size() * 95 / 100];
    e.serverSpread = spread;
    return e;
}

// After a quiet spell the null sink has rendered far ahead, and a new
// stream waits until that has played; waits (at most seconds) until the
// server holds less than a quarter second of the stream.
inline bool waitForSteadyLatency(Connection& server, uint32_t stream, double seconds)
{
    const double giveUp = steadySeconds() + seconds;
    int low = 0;
    while (steadySeconds() < giveUp) {
        const std::optional<double> l = server.latency(stream);
        low = l && *l < 0.25 ? low + 1 : 0;
        if (low >= 5) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace pulsetest
