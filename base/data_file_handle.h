#pragma once

#include <cstddef>
#include <cstdint>

#include "base/data_file.h"

namespace base {

// One data file opened for reading, the per-system half of readDataFile:
// POSIX (Linux, the browser) in base/data_file_posix.cpp, Win32 in
// base/win32/data_file_win32.cpp.
class DataFileHandle {
public:
    DataFileHandle() = default;
    DataFileHandle(const DataFileHandle&) = delete;
    DataFileHandle& operator=(const DataFileHandle&) = delete;
    ~DataFileHandle();
    // Opens path if it is a regular file; its size as the system states it
    // in size. Never waits: a FIFO or a device is refused, not opened for
    // reading.
    DataFileProblem open(const char* path, uint64_t& size);
    // Up to n bytes into `into`: how many were read, 0 at the end, -1 on a
    // failed read.
    int64_t read(unsigned char* into, size_t n);

private:
    intptr_t handle_ = -1;
};

}  // namespace base
