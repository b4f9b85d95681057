// The heard-position clock against what the device has really played: on
// SDL's disk driver, whose output file shows every frame it has taken (with
// stdio's buffer out of the way), and on a PulseAudio null sink of the
// test's own, whose server says how much of our sound it still holds.

#include <gtest/gtest.h>

#include <SDL.h>
#include <dlfcn.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio_engine.h"
#include "tests/support/pulse_server.h"
#include "tests/support/temp_sound_files.h"

extern char** environ;

namespace {

using audio::AudioEngine;
using audio::Output;

constexpr uint32_t rate = 44100;

// Sets (or, given nothing, clears) an environment variable for the scope and
// gives the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name)
    {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value.empty()) unsetenv(name);
        else setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (old_) setenv(name_.c_str(), old_->c_str(), 1);
        else unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

// A folder of the test's own under the temporary folder, removed at the end.
class PrivateDir {
public:
    PrivateDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "invite_clock_XXXXXX").string();
        if (mkdtemp(tmpl.data())) path_ = tmpl;
    }
    ~PrivateDir()
    {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

bool writerIsUnbuffered() { return dlsym(RTLD_DEFAULT, "invite_unbuffered_stdio") != nullptr; }

// Runs this one test again in a child process with the unbuffered writer
// preloaded; its exit status is the verdict.
void rerunUnbuffered()
{
    const std::string filter = std::string("--gtest_filter=") +
                               testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "." +
                               testing::UnitTest::GetInstance()->current_test_info()->name();
    std::vector<std::string> env;
    std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("LD_PRELOAD=", 0) == 0) continue;
        if (v.rfind("ASAN_OPTIONS=", 0) == 0) {
            asan = v + ":verify_asan_link_order=0";
            continue;
        }
        env.push_back(v);
    }
    env.push_back("LD_PRELOAD=" INVITE_UNBUFFERED_STDIO);
    env.push_back(asan);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<char*> argv = {const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the unbuffered run ended by a signal";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the unbuffered run failed (its output is above)";
}

double fileFrames(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return 0.0;
    return static_cast<double>(st.st_size / static_cast<off_t>(audio::bytesPerFrame));
}

// The disk driver writes a block the moment it has taken it and then waits
// as long as the block lasts. So at any moment the listener has heard no more
// than the file holds, and at least all of it but the newest block. A clock
// that runs early, or lags by more than the block it plays, leaves the band.
// Only a driver thread held up between taking a block and writing it (on a
// busy machine, for milliseconds) keeps the file behind what any clock can
// know: looks into such a hold-up are counted, not judged early.
TEST(HeardClock, StaysWithinWhatTheDiskDriverHasWritten)
{
    if (!writerIsUnbuffered()) {
        rerunUnbuffered();
        return;
    }
    PrivateDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string out = dir.path() + "/out.raw";
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv file("SDL_DISKAUDIOFILE", out);
    TempSoundFiles files;
    const std::string tone = files.tone("clock_disk.wav", {});
    // The moment between taking a block and writing it, and the scheduler's
    // word on when the test looks, are allowed a millisecond.
    const double slack = rate / 1000.0;
    for (const uint32_t block : {512u, 1024u, 2048u}) {
        SCOPED_TRACE("block " + std::to_string(block));
        AudioEngine engine;
        ASSERT_TRUE(engine.init(Output::device, rate, block));
        ASSERT_STREQ(SDL_GetCurrentAudioDriver(), "disk");
        const uint32_t ch = engine.openFileStream(tone.c_str(), audio::flag::loop);
        ASSERT_TRUE(engine.play(ch, false));
        double early = -1e9, late = -1e9;   // worst excess over each bound, in frames
        size_t looks = 0, heldUp = 0;
        uint64_t lastBlock = 0;
        const double end = engine.deviceTiming().nowSeconds + 0.6;
        for (audio::DeviceTiming t = engine.deviceTiming(); t.nowSeconds < end; ++looks) {
            const double before = fileFrames(out);
            t = engine.deviceTiming();
            const double after = fileFrames(out);
            lastBlock = t.lastBlockFrames;
            const bool writeHeldUp =
                static_cast<double>(t.framesHanded) > after && t.nowSeconds - t.lastHandoverSeconds > 0.001;
            if (writeHeldUp) ++heldUp;
            else early = std::max(early, t.heardFrames - after);
            late = std::max(late, before - block - t.heardFrames);
            SDL_Delay(static_cast<Uint32>(looks % 3));
        }
        engine.shutdown();
        EXPECT_EQ(lastBlock, block);
        EXPECT_GT(fileFrames(out), 0.4 * rate) << "the disk driver wrote too little to judge by";
        EXPECT_GT(looks, 100u);
        EXPECT_LE(early, slack) << "the clock ran ahead of what the device had taken by " << early << " frames ("
                                << heldUp << " of " << looks << " looks fell while the driver held a block back)";
        EXPECT_LE(late, slack) << "the clock lagged the device by more than a block: " << late << " frames";
        std::filesystem::remove(out);
    }
}

// On PulseAudio the server decides how much of our sound it queues; the clock
// must follow what it says rather than a depth assumed for the driver. The
// same server plays SDL's ALSA output when ALSA's device is the server's
// plugin, as on most desktops.
TEST(HeardClock, FollowsWhatAPulseAudioServerSaysIsHeard)
{
    pulsetest::Server server;
    const std::string why = server.start();
    // Not installed is the setup's fault; a server that will not run here
    // (no shared memory, a sandbox) is the machine's.
    if (why.rfind("cannot run pulseaudio", 0) == 0) FAIL() << why << " (scripts/setup installs it)";
    if (!why.empty()) GTEST_SKIP() << "no PulseAudio server of the test's own could be started: " << why;
    TempSoundFiles files;
    const std::string tone = files.tone("clock_pulse.wav", {});
    struct Case {
        const char* driver;
        const char* alsaDevice;   // SDL's ALSA driver opens this device
    };
    for (const Case& c : {Case{"pulseaudio", ""}, Case{"alsa", "pulse"}}) {
        SCOPED_TRACE(c.driver);
        ScopedEnv driver("SDL_AUDIODRIVER", c.driver);
        ScopedEnv device("AUDIODEV", c.alsaDevice);
        AudioEngine engine;
        ASSERT_TRUE(engine.init(Output::device, rate, 1024));
        ASSERT_STREQ(SDL_GetCurrentAudioDriver(), c.driver);
        const uint32_t ch = engine.openFileStream(tone.c_str(), audio::flag::loop);
        ASSERT_TRUE(engine.play(ch, false));
        pulsetest::Connection connection;
        ASSERT_TRUE(connection.ready());
        const uint32_t stream = connection.ownStream();
        ASSERT_NE(stream, PA_INVALID_INDEX) << "the engine's stream is not on the server";
        ASSERT_TRUE(pulsetest::waitForSteadyLatency(connection, stream, 8.0));
        // The clock takes in the server's answers for a while before it is judged.
        SDL_Delay(1000);
        std::vector<pulsetest::Look> looks;
        for (int i = 0; i < 2000 && looks.size() < 200; ++i) {
            if (const std::optional<pulsetest::Look> l = pulsetest::look(engine, connection, stream, rate))
                looks.push_back(*l);
            SDL_Delay(static_cast<Uint32>(3 + i % 11));
        }
        EXPECT_GT(engine.deviceTiming().serverReadings, 10u);
        engine.shutdown();
        ASSERT_GE(looks.size(), 100u);
        const pulsetest::Errors e = pulsetest::errors(looks, rate);
        const std::string figures = "mean " + std::to_string(e.mean) + " ms, half within " +
                                    std::to_string(e.median) + " ms, 95% within " + std::to_string(e.p95) +
                                    " ms, worst " + std::to_string(e.worst) +
                                    " ms (positive: ahead of the sound); answers lay up to " +
                                    std::to_string(e.serverSpread) + " ms above the sound";
        // On average and most of the time within 2 ms. The tail is left to the
        // benchmark: a machine too busy to keep the server fed makes the sound
        // itself stutter (seen in CI under the sanitizers beside a parallel
        // capture: 95% within 5.8 ms with the mean at 1.0 ms), which says
        // nothing of the clock. A clock off by a block or by an assumed queue
        // depth moves the mean and the median alike (+46 ms, -6 ms).
        EXPECT_LT(std::abs(e.mean), 2.0) << figures;
        EXPECT_LT(e.median, 2.0) << figures;
    }
}

}  // namespace
