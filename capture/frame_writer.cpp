#include "capture/frame_writer.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "capture/frame_pixels.h"

namespace {

// zlib's level 3: the files are about a tenth larger than at the default
// level and written in half the time; a capture writes thousands of them.
constexpr int pngLevel = 3;

bool isFrameName(const std::string& name)
{
    // frame_ + digits + .png
    if (name.size() < 11 || name.compare(0, 6, "frame_") != 0 || name.compare(name.size() - 4, 4, ".png") != 0)
        return false;
    for (size_t i = 6; i < name.size() - 4; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

}  // namespace

bool makeFolders(const std::string& path, std::string& error)
{
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec || !std::filesystem::is_directory(path, ec)) {
        error = "cannot make the folder " + path + (ec ? ": " + ec.message() : std::string(": a file is in the way"));
        return false;
    }
    return true;
}

std::string PngFrameWriter::frameName(int64_t index)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(index));
    return name;
}

bool PngFrameWriter::open(const std::string& folder, std::string& error)
{
    folder_ = folder;
    next_ = 0;
    if (!makeFolders(folder, error)) return false;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (isFrameName(name) || name == soundtrackFileName) std::filesystem::remove(entry.path(), ec);
    }
    if (ec) {
        error = "cannot clear the old capture from " + folder + ": " + ec.message();
        return false;
    }
    return true;
}

bool PngFrameWriter::write(const Picture& frame, std::string& error)
{
    const std::string path = folder_ + "/" + frameName(next_);
    if (!writePng(path.c_str(), frame.channels == 4 ? dropAlpha(frame) : frame, pngLevel, error)) return false;
    ++next_;
    return true;
}

bool PngFrameWriter::finish(std::string&) { return true; }
