// The opening of a data file on Windows.
#include <windows.h>

#include "base/data_file_handle.h"

namespace base {

namespace {

DataFileProblem problemOfError(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE: return DataFileProblem::missing;
    case ERROR_CANT_RESOLVE_FILENAME: return DataFileProblem::linkLoop;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return DataFileProblem::noMemory;
    default: return DataFileProblem::unreadable;
    }
}

HANDLE handleOf(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

DataFileHandle::~DataFileHandle()
{
    if (handle_ != -1) CloseHandle(handleOf(handle_));
}

DataFileProblem DataFileHandle::open(const char* path, uint64_t& size)
{
    // A name that is not there, or a link loop, is told by its attributes.
    // Other things have none to give (Wine's FIFOs and devices): what they
    // are is asked of them once opened.
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DataFileProblem problem = problemOfError(GetLastError());
        if (problem == DataFileProblem::missing || problem == DataFileProblem::linkLoop) return problem;
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        return DataFileProblem::folder;
    }
    const HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return problemOfError(GetLastError());
    handle_ = reinterpret_cast<intptr_t>(file);
    // A console, a pipe or a device is no data file.
    if (GetFileType(file) != FILE_TYPE_DISK) return DataFileProblem::notAFile;
    LARGE_INTEGER bytes{};
    if (!GetFileSizeEx(file, &bytes)) return DataFileProblem::unreadable;
    size = bytes.QuadPart > 0 ? static_cast<uint64_t>(bytes.QuadPart) : 0;
    return DataFileProblem::none;
}

int64_t DataFileHandle::read(unsigned char* into, size_t n)
{
    constexpr size_t largestRead = size_t{1} << 30;
    DWORD got = 0;
    if (!ReadFile(handleOf(handle_), into, static_cast<DWORD>(n < largestRead ? n : largestRead), &got, nullptr))
        return -1;
    return static_cast<int64_t>(got);
}

}  // namespace base
