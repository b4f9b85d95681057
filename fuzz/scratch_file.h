#pragma once

// A scratch file under $TMPDIR (or /tmp) for one input of a target whose code
// under test reads a path, removed when the input is done: libFuzzer may end
// the process without running exit handlers, so nothing is left for them.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

class ScratchFile {
public:
    explicit ScratchFile(const char* name)
    {
        const char* dir = std::getenv("TMPDIR");
        path = std::string(dir != nullptr ? dir : "/tmp") + "/" + name + "_XXXXXX";
        int fd = mkstemp(path.data());
        if (fd >= 0) close(fd);
    }
    ~ScratchFile() { std::remove(path.c_str()); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    std::string path;
};
