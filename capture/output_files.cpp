/*
 * Checks that the output can be written and makes the names a capture needs for itself alone: a
 * lock beside the output, a temporary folder and unique files. Failures come back as false with a
 * message built from errno or an error code. PartsFolder and OutputLock own what they made and
 * remove it in their destructors, so they must live as long as the capture uses it.
 */
#include "capture/output_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "capture/frame_writer.h"

namespace capture {

namespace fs = std::filesystem;

namespace {

bool writableFolder(const std::string& folder, const std::string& output, std::string& error)
{
    // Making a file in a folder takes both write and search permission.
    if (access(folder.c_str(), W_OK | X_OK) == 0) return true;
    error = "cannot write " + output + ": " + std::strerror(errno);
    return false;
}

}  // namespace

bool checkOutputPath(OutputKind kind, const std::string& output, std::string& error)
{
    if (kind == OutputKind::pictures) return makeFolders(output, error) && writableFolder(output, output, error);
    std::error_code ec;
    if (fs::is_directory(output, ec)) {
        error = "cannot write " + output + ": it is a folder";
        return false;
    }
    const fs::path parent = fs::path(output).parent_path();
    if (!parent.empty() && !makeFolders(parent.string(), error)) return false;
    // A bare file name has no parent, so the current folder is tested instead.
    if (!writableFolder(parent.empty() ? "." : parent.string(), output, error)) return false;
    // An earlier file of that name is replaced: it must take writing.
    if (!fs::exists(output, ec)) return true;
    // Opened without O_TRUNC, so the earlier file keeps its contents if the capture stops before
    // writing. O_NONBLOCK makes a FIFO without a reader fail here instead of hanging.
    const int fd = ::open(output.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot write " + output + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    return true;
}

PartsFolder::~PartsFolder()
{
    std::error_code ec;
    // An empty path means make never succeeded and nothing is removed. The error code keeps a
    // failed removal from throwing in a destructor.
    if (!path_.empty()) fs::remove_all(path_, ec);
}

bool PartsFolder::make(const std::string& prefix, std::string& error)
{
    std::string path = prefix + "XXXXXX";
    // mkdtemp replaces the six X's in the string itself, so path holds the real name afterwards.
    if (mkdtemp(path.data()) == nullptr) {
        error = "cannot make the folder " + path + ": " + std::strerror(errno);
        return false;
    }
    path_ = path;
    return true;
}

std::string OutputLock::pathFor(const std::string& output)
{
    // Trailing slashes are dropped so that frames/ and frames share the lock frames.lock.
    std::string path = output;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path + ".lock";
}

OutputLock::~OutputLock()
{
    if (fd_ < 0) return;
    // Removed while still held: a capture that opened the file meanwhile
    // finds it gone once it has the lock, and tries again.
    ::unlink(path_.c_str());
    ::close(fd_);
}

bool OutputLock::take(const std::string& output, std::string& error)
{
    const std::string path = pathFor(output);
    // A few tries: each one that fails this way lost the file to a capture
    // that has just ended.
    for (int attempt = 0; attempt < 16; ++attempt) {
        // O_CLOEXEC matters for the lock: a child started by the capture that inherited the
        // descriptor would keep the lock after the capture closed it. O_NOFOLLOW refuses a
        // symbolic link in the lock's place.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) {
            error = "cannot make the lock " + path + " for " + output + ": " + std::strerror(errno);
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // Saved because pread and close may change errno.
            const int reason = errno;
            char holder[32] = {};
            const ssize_t n = ::pread(fd, holder, sizeof holder - 1, 0);
            ::close(fd);
            if (reason != EWOULDBLOCK) {
                error = "cannot lock " + path + " for " + output + ": " + std::strerror(reason);
                return false;
            }
            std::string_view pid(holder, n > 0 ? static_cast<size_t>(n) : 0);
            while (!pid.empty() && (pid.back() < '0' || pid.back() > '9')) pid.remove_suffix(1);
            error = output + " is being written by another capture" +
                    (pid.empty() ? std::string() : " (process " + std::string(pid) + ")") +
                    "; wait until it has ended, or choose another --output";
            return false;
        }
        // The lock belongs to the open file, not to its name. If the last holder unlinked it
        // between open and flock, a third capture could create and lock a new file at the same
        // path, and both would believe they hold the output. Equal device and inode numbers show
        // that the path still leads to the locked file.
        struct stat held {}, there {};
        if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &there) == 0 && held.st_dev == there.st_dev &&
            held.st_ino == there.st_ino) {
            const std::string pid = std::to_string(::getpid()) + "\n";
            // Without the process number the lock holds all the same; only
            // the message of a refused capture is the poorer for it.
            const bool noted = ::ftruncate(fd, 0) == 0 &&
                               ::pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
            static_cast<void>(noted);
            // Set only once the lock is held, so a refused capture's destructor does not remove
            // the holder's file.
            path_ = path;
            fd_ = fd;
            return true;
        }
        ::close(fd);
    }
    error = "cannot lock " + path + " for " + output + ": it keeps being removed";
    return false;
}

bool makeUniqueFile(const std::string& path, const std::string& middle, const std::string& suffix,
                    std::string& made, std::string& error)
{
    std::string name = path + middle + "XXXXXX" + suffix;
    // The suffix length tells mkstemps where the X's end: 4 for .mp4. The file is created
    // exclusively, under a name that was not there before.
    const int fd = ::mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0) {
        error = "cannot make a file beside " + path + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    made = name;
    return true;
}

}  // namespace capture
