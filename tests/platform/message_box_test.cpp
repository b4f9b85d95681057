#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/app.h"

namespace {

// Runs fn in a child process with standard error into a pipe and returns
// what it wrote: the box's report is once per process, so each case needs
// a process of its own.
template <typename Fn>
std::string stderrOfChild(Fn fn)
{
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDERR_FILENO);
        fn();
        std::fflush(stderr);
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return out;
}

// Runs the current test again, alone, in a fresh run of this program, and
// expects it to pass there. The box's report is said once per process, so a
// box shown by a test before this one in the same process (the missing model
// file's, say) would have said it already.
constexpr const char* freshRunVariable = "INVITE_MESSAGE_BOX_FRESH_RUN";

void rerunAlone()
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<char*> argv = {const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};
    setenv(freshRunVariable, "1", 1);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ);
    unsetenv(freshRunVariable);
    ASSERT_EQ(spawned, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the fresh run ended by a signal";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the fresh run failed (its output is above)";
}

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(MessageBox, WithoutADisplayEveryMessageReachesStandardErrorAndTheMissingBoxIsSaidOnce)
{
    if (std::getenv(freshRunVariable) == nullptr) {
        rerunAlone();
        return;
    }
    std::string err = stderrOfChild([] {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        EXPECT_EQ(platform::messageBox("File not found:\ndata/data3.dat", nullptr, false), 1);
        platform::messageBox("File not found:\ndata/data4.dat", nullptr, false);
    });
    EXPECT_EQ(count(err, "Error: File not found:\ndata/data3.dat\n"), 1u) << err;
    EXPECT_EQ(count(err, "Error: File not found:\ndata/data4.dat\n"), 1u) << err;
    EXPECT_EQ(count(err, "invite: cannot show the message box: no display\n"), 1u) << err;
}
