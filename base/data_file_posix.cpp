// The opening of a data file on Linux and in the browser (POSIX); Windows
// has its own in base/win32/.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/data_file_handle.h"

namespace base {

namespace {

DataFileProblem problemOfErrno(int error)
{
    switch (error) {
    case ELOOP: return DataFileProblem::linkLoop;
    case EISDIR: return DataFileProblem::folder;
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG: return DataFileProblem::missing;
    case ENOMEM: return DataFileProblem::noMemory;
    default: return DataFileProblem::unreadable;
    }
}

DataFileProblem problemOfMode(mode_t mode)
{
    if (S_ISDIR(mode)) return DataFileProblem::folder;
    if (!S_ISREG(mode)) return DataFileProblem::notAFile;
    return DataFileProblem::none;
}

}  // namespace

DataFileHandle::~DataFileHandle()
{
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

DataFileProblem DataFileHandle::open(const char* path, uint64_t& size)
{
    // Looked at before it is opened, so that no device is ever opened (an
    // open can have effects of its own there); then what was opened is
    // looked at again, since the name may have changed hands in between.
    // Without blocking: a FIFO opened for reading would wait for a writer.
    struct stat named {};
    if (::stat(path, &named) != 0) return problemOfErrno(errno);
    if (const DataFileProblem p = problemOfMode(named.st_mode); p != DataFileProblem::none) return p;
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY;
#ifdef O_CLOEXEC
    flags |= O_CLOEXEC;
#endif
    const int fd = ::open(path, flags);
    if (fd < 0) return problemOfErrno(errno);
    handle_ = fd;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) return DataFileProblem::unreadable;
    if (const DataFileProblem p = problemOfMode(opened.st_mode); p != DataFileProblem::none) return p;
    size = opened.st_size > 0 ? static_cast<uint64_t>(opened.st_size) : 0;
    return DataFileProblem::none;
}

int64_t DataFileHandle::read(unsigned char* into, size_t n)
{
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(handle_), into, n);
        if (got >= 0) return static_cast<int64_t>(got);
        if (errno != EINTR) return -1;
    }
}

}  // namespace base
#endif
