#pragma once

// A scratch file under $TMPDIR (or /tmp) for one input of a target whose code
// under test reads a path, removed when the input is done: libFuzzer may end
// the process without running exit handlers, so nothing is left for them.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

class ScratchFile {
public:
    // Holds the input's bytes; written says whether all reached the file.
    ScratchFile(const char* name, const uint8_t* data, size_t size)
    {
        const char* dir = std::getenv("TMPDIR");
        path = std::string(dir != nullptr ? dir : "/tmp") + "/" + name + "_XXXXXX";
        int fd = mkstemp(path.data());
        if (fd < 0) return;
        FILE* out = fdopen(fd, "wb");
        if (out == nullptr) {
            close(fd);
            return;
        }
        written = size == 0 || std::fwrite(data, 1, size, out) == size;
        written = std::fclose(out) == 0 && written;
    }
    ~ScratchFile() { std::remove(path.c_str()); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    std::string path;
    bool written = false;
};
