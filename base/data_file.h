#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace base {

// Every file the program reads from data/ (the models, the textures they
// name, the soundtrack, the glyph meshes) is read whole into memory through
// readDataFile, the same on every system: only a regular file is read, and
// never more than the limit its kind is given, so neither a FIFO, a device
// nor a huge file can stall the program or take its memory. What it costs is
// bounded by the limit, not by the file.
//
// The opening is per system: on Linux and in the browser POSIX open() without
// blocking (a FIFO nobody writes to is seen as one, not waited on) and
// fstat() of what was opened (base/data_file.cpp); on Windows CreateFileA and
// GetFileType (base/win32/data_file_win32.cpp). The messages are shared.

// Why a data file was not read.
enum class DataFileProblem {
    none,
    missing,      // no such file (or no name)
    linkLoop,     // a symbolic link that leads back to itself
    folder,       // a folder, not a file
    notAFile,     // a FIFO, a device, a socket: anything but a regular file
    tooLarge,     // more bytes than its kind's limit
    empty,        // no bytes at all
    noMemory,     // the memory to hold it could not be had
    unreadable,   // opened, but reading failed
};

// The most bytes read of each kind of data file, far above what the demo
// ships (its largest model is 76 KB, its soundtrack under 2 MB).
namespace dataFileLimit {
constexpr uint64_t model = uint64_t{16} << 20;        // 16 MiB
constexpr uint64_t texture = uint64_t{64} << 20;      // 64 MiB: a 4096 x 4096 picture of 32 bits
constexpr uint64_t soundtrack = uint64_t{64} << 20;   // 64 MiB
constexpr uint64_t glyphMesh = uint64_t{32} << 20;    // 32 MiB
}  // namespace dataFileLimit

// A file's bytes, held in memory taken with malloc, so that memory that
// cannot be had is a null pointer here on every system (the browser build
// cannot catch a failed new).
struct DataFileBytes {
    struct Free {
        void operator()(unsigned char* p) const { std::free(p); }
    };
    std::unique_ptr<unsigned char[], Free> data;
    size_t size = 0;
    const unsigned char* begin() const { return data.get(); }
    const unsigned char* end() const { return data.get() + size; }
};

// Reads the whole of the file at path into bytes (emptied first). On any
// problem bytes stays empty; an empty file gives DataFileProblem::empty.
DataFileProblem readDataFile(const char* path, uint64_t maxBytes, DataFileBytes& bytes);

// What the user is told of a file that was not read, in the form of the
// model reader's "File not found:\n<name>": the problem, a colon, a line
// break and the name as passed. maxBytes is the limit named for a file too
// large.
std::string dataFileMessage(DataFileProblem problem, const char* path, uint64_t maxBytes);
// The same on one line, for the status line: "<problem>: <name>".
std::string dataFileStatus(DataFileProblem problem, const char* path, uint64_t maxBytes);

}  // namespace base
