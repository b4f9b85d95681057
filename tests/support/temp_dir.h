#pragma once

// The test run's own temporary folder. Every file a test or benchmark
// writes goes in here, never straight into the system's temporary folder.
//
// One folder per process, "invite-tests.<pid>.<random>" under $TMPDIR (or
// the system's default), made on first use and removed with everything in
// it when the process ends, whether its tests passed or failed. A process
// that never got that far (a crash, a timeout's kill) leaves its folder
// behind; the next run removes the folders of processes that are gone.
// Header only, so the benchmarks can use it too.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

namespace testtemp {

constexpr const char* prefix = "invite-tests.";

inline long processId()
{
#ifdef _WIN32
    return static_cast<long>(_getpid());
#else
    return static_cast<long>(getpid());
#endif
}

// Removes the folders that earlier processes left behind: those whose
// process no longer runs.
inline void removeAbandoned(const std::filesystem::path& parent)
{
#ifndef _WIN32
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(parent, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string rest = name.substr(std::char_traits<char>::length(prefix));
        const size_t dot = rest.find('.');
        if (dot == 0 || dot == std::string::npos || rest.find_first_not_of("0123456789") != dot) continue;
        const long pid = std::strtol(rest.substr(0, dot).c_str(), nullptr, 10);
        if (pid <= 0 || pid == processId()) continue;
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        std::filesystem::remove_all(entry.path(), ignored);
    }
#else
    (void)parent;
#endif
}

class Folder {
public:
    Folder()
    {
        std::error_code ec;
        std::filesystem::path parent = std::filesystem::temp_directory_path(ec);
        if (ec) parent = std::filesystem::current_path();
        removeAbandoned(parent);
        std::random_device seed;
        std::mt19937 pick(seed());
        const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            std::string name = prefix + std::to_string(processId()) + ".";
            for (int i = 0; i < 8; ++i) name += letters[pick() % (sizeof letters - 1)];
            const std::filesystem::path candidate = parent / name;
            if (std::filesystem::create_directory(candidate, ec)) path_ = candidate.string();
        }
        if (path_.empty()) {   // nowhere to write: no test could run honestly
            std::fprintf(stderr, "cannot make a temporary folder in %s\n", parent.string().c_str());
            std::abort();
        }
    }
    ~Folder()
    {
        // A forked child that exits normally leaves its parent's folder alone.
        if (processId() != owner_) return;
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    const std::string& path() const { return path_; }

private:
    long owner_ = processId();
    std::string path_;
};

}  // namespace testtemp

// The folder, without a trailing separator.
inline const std::string& testTempDir()
{
    static const testtemp::Folder folder;
    return folder.path();
}

// A path for the given file name in the folder.
inline std::string testTempPath(const std::string& name) { return testTempDir() + "/" + name; }
