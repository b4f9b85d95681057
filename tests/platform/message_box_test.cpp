#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/window_system.h"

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

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(MessageBox, WithoutADisplayEveryMessageReachesStandardErrorAndTheMissingBoxIsSaidOnce)
{
    std::string err = stderrOfChild([] {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        EXPECT_EQ(platform::messageBox(nullptr, "File not found:\ndata/data3.dat", nullptr, platform::box::ok), 1);
        platform::messageBox(nullptr, "File not found:\ndata/data4.dat", nullptr, platform::box::ok);
    });
    EXPECT_EQ(count(err, "Error: File not found:\ndata/data3.dat\n"), 1u) << err;
    EXPECT_EQ(count(err, "Error: File not found:\ndata/data4.dat\n"), 1u) << err;
    EXPECT_EQ(count(err, "invite: cannot show the message box: no display\n"), 1u) << err;
}
