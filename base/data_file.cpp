/*
 * Reads a whole file into malloc memory under a byte limit and words the outcome for the user.
 * readDataFile opens the path through DataFileHandle, whose refusals it passes on, then reads into
 * a local buffer that grows until a read returns 0. The caller's bytes are filled only on success.
 * The two message functions share one wording and differ only in the separator before the path.
 */
#include "base/data_file.h"

#include <algorithm>

#include "base/data_file_handle.h"

namespace base {

namespace {

// The first piece of memory taken for a file that states no size (a file of
// the system's own, whose content is made as it is read).
constexpr size_t firstPiece = size_t{64} << 10;

std::string limitText(uint64_t maxBytes)
{
    constexpr uint64_t mebi = uint64_t{1} << 20;
    // Only whole multiples are shortened: 16777216 gives "16 MiB", 1572864 stays "1572864 bytes".
    if (maxBytes >= mebi && maxBytes % mebi == 0) return std::to_string(maxBytes / mebi) + " MiB";
    return std::to_string(maxBytes) + " bytes";
}

std::string problemText(DataFileProblem problem, uint64_t maxBytes)
{
    switch (problem) {
    case DataFileProblem::none: return "File read";
    case DataFileProblem::missing: return "File not found";
    case DataFileProblem::linkLoop: return "Symbolic link loop";
    case DataFileProblem::folder: return "Folder, not a file";
    case DataFileProblem::notAFile: return "Not a regular file";
    case DataFileProblem::tooLarge: return "File too large (over " + limitText(maxBytes) + ")";
    case DataFileProblem::empty: return "Empty file";
    case DataFileProblem::noMemory: return "Out of memory reading file";
    case DataFileProblem::unreadable: return "Cannot read file";
    }
    return "Cannot read file";
}

}  // namespace

DataFileProblem readDataFile(const char* path, uint64_t maxBytes, DataFileBytes& bytes)
{
    bytes = DataFileBytes{};
    if (path == nullptr || path[0] == '\0') return DataFileProblem::missing;
    DataFileHandle file;
    uint64_t stated = 0;
    const DataFileProblem opened = file.open(path, stated);
    if (opened != DataFileProblem::none) return opened;
    if (stated > maxBytes) return DataFileProblem::tooLarge;

    // Read up to one byte past the limit, whatever size was stated: a file
    // may hold more than its size said when it was opened.
    const uint64_t most = std::min<uint64_t>(maxBytes, SIZE_MAX - 1) + 1;
    // The extra byte lets the read that finds the end fit without growing: 100000 stated bytes
    // take 100001, while a stated 0 takes 65536, or less under a smaller limit.
    size_t capacity = static_cast<size_t>(std::min<uint64_t>(most, std::max<uint64_t>(stated + 1, firstPiece)));
    DataFileBytes read;
    read.data.reset(static_cast<unsigned char*>(std::malloc(capacity)));
    if (!read.data) return DataFileProblem::noMemory;
    for (;;) {
        // Growing first keeps the requested length above zero, so a read of 0 can only mean the
        // end.
        if (read.size == capacity) {
            if (capacity >= most) return DataFileProblem::tooLarge;
            const size_t grown = static_cast<size_t>(std::min<uint64_t>(most, uint64_t{capacity} * 2));
            auto* more = static_cast<unsigned char*>(std::realloc(read.data.get(), grown));
            if (more == nullptr) return DataFileProblem::noMemory;
            // realloc has already disposed of the old block, so ownership is dropped without
            // freeing it; had it failed, read would still own that block.
            static_cast<void>(read.data.release());
            read.data.reset(more);
            capacity = grown;
        }
        const int64_t got = file.read(read.data.get() + read.size, capacity - read.size);
        if (got < 0) return DataFileProblem::unreadable;
        if (got == 0) break;
        read.size += static_cast<size_t>(got);
    }
    if (read.size > maxBytes) return DataFileProblem::tooLarge;
    // Judged by the bytes read, so a file that states size 0 but yields content is accepted.
    if (read.size == 0) return DataFileProblem::empty;
    bytes = std::move(read);
    return DataFileProblem::none;
}

std::string dataFileMessage(DataFileProblem problem, const char* path, uint64_t maxBytes)
{
    return problemText(problem, maxBytes) + ":\n" + (path != nullptr ? path : "");
}

std::string dataFileStatus(DataFileProblem problem, const char* path, uint64_t maxBytes)
{
    return problemText(problem, maxBytes) + ": " + (path != nullptr ? path : "");
}

}  // namespace base
