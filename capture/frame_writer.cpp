/*
 * Writes captured frames as numbered PNG files through a bounded queue that worker threads empty,
 * and prepares the folder they go to. open clears the folder and starts the threads, write queues
 * a copy of each frame, and finish waits for the queue to drain and settles what a failure leaves
 * behind. One mutex guards the queue, the counters and the first error, and one condition variable
 * serves the threads, write and finish, hence notify_all throughout. finish must come before
 * framesKept, whose count is settled only then.
 */
#include "capture/frame_writer.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "capture/frame_pixels.h"

namespace capture {

namespace {

// zlib's level 3: a frame of the board is about a tenth larger than at the
// default level 6 and written in a third of the time (13 against 43 ms); a
// capture writes thousands of them.
constexpr int pngLevel = 3;

// The shortest match is 11 characters, with one digit. Longer numbers count too, since frameName
// goes past six digits from frame 1000000 on.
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
    // Creation may report no error though the path is not a folder, so that is tested as well.
    if (ec || !std::filesystem::is_directory(path, ec)) {
        error = "cannot make the folder " + path + (ec ? ": " + ec.message() : std::string(": a file is in the way"));
        return false;
    }
    return true;
}

// A folder that cannot be opened is walked as an empty one and gives false.
bool holdsCapture(const std::string& folder)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (isFrameName(name) || name == soundtrackFileName) return true;
    }
    return false;
}

bool prepareFrameFolder(const std::string& folder, std::string& error)
{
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

std::string PngFrameWriter::frameName(int64_t index)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(index));
    return name;
}

PngFrameWriter::~PngFrameWriter() { stop(); }

bool PngFrameWriter::open(const std::string& folder, std::string& error, int threads)
{
    // Threads of an earlier run are joined before the fields they read are reset.
    stop();
    folder_ = folder;
    next_ = 0;
    error_.clear();
    failedIndex_ = -1;
    if (!prepareFrameFolder(folder, error)) return false;
    // stop left this true; threads started with it still set would find an empty queue and end at
    // once.
    stopping_ = false;
    const int n = threads < 1 ? 1 : threads;
    // A few frames waiting per thread keep the threads busy without holding
    // much memory when the disk is slower than the draw.
    maxQueued_ = 2 * static_cast<size_t>(n);
    for (int i = 0; i < n; ++i) threads_.emplace_back([this] { work(); });
    return true;
}

void PngFrameWriter::work()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // An empty queue here means stopping_ is set. Frames still queued at a stop are taken
        // first, so stop drains the queue before the threads end.
        if (queue_.empty()) return;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        // Counted under the same lock as the removal from the queue, so finish never sees an empty
        // queue while a frame is still in hand.
        ++busy_;
        const bool skip = !error_.empty();
        changed_.notify_all();
        // Compression and disk work run without the lock, so that other threads and write can go
        // on.
        lock.unlock();
        std::string error;
        bool good = true;
        // After a failure the frames still waiting are dropped: the capture
        // ends at the first one that did not reach the disk.
        if (!skip) {
            const std::string path = folder_ + "/" + frameName(job.index);
            good = png::writePng(path.c_str(), job.frame.channels == 4 ? dropAlpha(job.frame) : job.frame, pngLevel, error);
        }
        lock.lock();
        if (!good) {
            if (error_.empty()) error_ = error;
            // Threads may fail out of order: if frame 8 fails and then frame 7, the capture ends
            // before 7.
            if (failedIndex_ < 0 || job.index < failedIndex_) failedIndex_ = job.index;
        }
        --busy_;
        changed_.notify_all();
    }
}

bool PngFrameWriter::write(const png::Picture& frame, std::string& error)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (threads_.empty()) {
        error = "the PNG writer is not open";
        return false;
    }
    // Blocks the draw while the queue is full. An error also ends the wait, so the caller hears of
    // it without waiting for room.
    changed_.wait(lock, [this] { return queue_.size() < maxQueued_ || !error_.empty(); });
    if (!error_.empty()) {
        error = error_;
        return false;
    }
    queue_.push_back(Job{next_++, frame});
    changed_.notify_all();
    return true;
}

bool PngFrameWriter::finish(std::string& error)
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queue_.empty() && busy_ == 0; });
    if (!error_.empty()) {
        // If frame 7 failed, the files of frame 8 up to the last one handed in are removed; those
        // that were dropped have no file, and their failed removal is ignored.
        for (int64_t i = failedIndex_ + 1; failedIndex_ >= 0 && i < next_; ++i)
            std::remove((folder_ + "/" + frameName(i)).c_str());
        error = error_;
        return false;
    }
    return true;
}

int64_t PngFrameWriter::framesKept()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Numbers start at 0, so the lowest failed number is also the count of frames before it.
    return failedIndex_ >= 0 ? failedIndex_ : next_;
}

void PngFrameWriter::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
}

}  // namespace capture
