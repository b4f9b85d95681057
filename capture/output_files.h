#pragma once

#include <string>

#include "capture/capture_options.h"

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
