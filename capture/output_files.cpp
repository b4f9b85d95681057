/*
 * Checks that an output path can be written, making missing folders on the way, and owns a
 * uniquely named folder that is deleted with its PartsFolder. For pictures the path itself is the
 * folder; otherwise the parent is checked, then the file if it exists.
 */
#include "capture/output_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "capture/frame_writer.h"

namespace fs = std::filesystem;

namespace {

bool writableFolder(const std::string& folder, const std::string& output, std::string& error)
{
    // Making files in a folder takes search permission as well as write permission.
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
    // A bare file name has an empty parent, which means the current folder.
    if (!writableFolder(parent.empty() ? "." : parent.string(), output, error)) return false;
    // An earlier file of that name is replaced: it must take writing.
    if (!fs::exists(output, ec)) return true;
    // Without O_TRUNC the old content survives the check, and O_NONBLOCK keeps a FIFO without a
    // reader from blocking it.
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
    if (!path_.empty()) fs::remove_all(path_, ec);
}

bool PartsFolder::make(const std::string& prefix, std::string& error)
{
    std::string path = prefix + "XXXXXX";
    // mkdtemp writes the real name over the X's in place. path_ is set only after success, so the
    // destructor removes only a folder made here.
    if (mkdtemp(path.data()) == nullptr) {
        error = "cannot make the folder " + path + ": " + std::strerror(errno);
        return false;
    }
    path_ = path;
    return true;
}
