#pragma once

#include <string>

#include "capture/capture_options.h"

namespace capture {

// Whether the capture's output can be written where the plan puts it, asked
// before anything is drawn: a video or a WAV needs a file there (not a
// folder) in a folder it may write to, PNG frames a folder it may write
// to. Missing parent folders are made. False with the reason in error.
bool checkOutputPath(OutputKind kind, const std::string& output, std::string& error);

// A folder of the pieces of a capture in the making (a parallel capture's
// segments and soundtrack), made with a name of its own from a prefix;
// removed with everything in it when this goes, so that a capture that
// fails or is interrupted leaves none of its pieces.
class PartsFolder {
public:
    PartsFolder() = default;
    ~PartsFolder();
    PartsFolder(const PartsFolder&) = delete;
    PartsFolder& operator=(const PartsFolder&) = delete;

    // Makes prefix + six characters of its own.
    bool make(const std::string& prefix, std::string& error);
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The output taken for this capture alone: a lock file beside it (the
// output's path and ".lock"), held while the capture runs, so that a second
// capture to the same output is refused at once instead of writing over the
// first one's pieces. The lock is the kernel's (flock): a capture that is
// killed leaves the file, but not the lock. Removed when this goes.
class OutputLock {
public:
    OutputLock() = default;
    ~OutputLock();
    OutputLock(const OutputLock&) = delete;
    OutputLock& operator=(const OutputLock&) = delete;

    // False with the reason in error, naming the process that holds it
    // when another capture does.
    bool take(const std::string& output, std::string& error);

    static std::string pathFor(const std::string& output);

private:
    std::string path_;
    int fd_ = -1;
};

// A file beside path with a name of its own: path + middle + six characters
// + suffix, made empty so that no other run can take the name. False with
// the reason in error.
bool makeUniqueFile(const std::string& path, const std::string& middle, const std::string& suffix,
                    std::string& made, std::string& error);

}  // namespace capture
