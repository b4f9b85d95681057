// The data file reader against each kind of thing a name can stand for: it
// reads a regular file within its limit and refuses everything else at
// once, with the message the user sees (how long each takes in the
// programs is the end-to-end tests' to say: tests/e2e/data_file_kinds.sh).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "base/data_file.h"
#include "tests/support/temp_dir.h"

namespace {

std::string writeFile(const std::string& name, const std::string& bytes)
{
    const std::string path = testTempPath(name);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

// Removes what a case made, whatever it is.
struct Made {
    std::string path;
    ~Made()
    {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

struct Outcome {
    base::DataFileProblem problem;
    size_t size;
};

Outcome read(const std::string& path, uint64_t maxBytes)
{
    base::DataFileBytes bytes;
    const base::DataFileProblem problem = base::readDataFile(path.c_str(), maxBytes, bytes);
    EXPECT_EQ(bytes.size == 0, bytes.data == nullptr);
    return {problem, bytes.size};
}

TEST(DataFile, ReadsARegularFileWithinItsLimitWhole)
{
    const std::string text(1000, 'a');
    Made file{writeFile("data_file_at_limit.dat", text)};
    base::DataFileBytes bytes;
    ASSERT_EQ(base::readDataFile(file.path.c_str(), 1000, bytes), base::DataFileProblem::none);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
    // One byte over the limit is refused, the limit named.
    EXPECT_EQ(base::readDataFile(file.path.c_str(), 999, bytes), base::DataFileProblem::tooLarge);
    EXPECT_EQ(bytes.size, 0u);
    EXPECT_EQ(base::dataFileMessage(base::DataFileProblem::tooLarge, "data/data6.dat", base::dataFileLimit::soundtrack),
              "File too large (over 64 MiB):\ndata/data6.dat");
    EXPECT_EQ(base::dataFileStatus(base::DataFileProblem::tooLarge, "x.dat", 999), "File too large (over 999 bytes): x.dat");
}

TEST(DataFile, EveryOtherKindIsRefusedAtOnceWithItsOwnMessage)
{
    struct Case {
        const char* kind;
        std::string path;
        base::DataFileProblem problem;
        const char* message;
    };
    const std::string folder = testTempPath("data_file_folder.dat");
    std::filesystem::create_directory(folder);
    Made folderMade{folder};
    Made empty{writeFile("data_file_empty.dat", "")};
    // A huge file costs nothing to make: a hole of 2 GB.
    Made huge{writeFile("data_file_huge.dat", "")};
    std::filesystem::resize_file(huge.path, uint64_t{2} << 30);
    std::vector<Case> cases = {
        {"missing", testTempPath("data_file_none.dat"), base::DataFileProblem::missing, "File not found:\n"},
        {"no name", "", base::DataFileProblem::missing, "File not found:\n"},
        {"folder", folder, base::DataFileProblem::folder, "Folder, not a file:\n"},
        {"empty", empty.path, base::DataFileProblem::empty, "Empty file:\n"},
        {"over the limit", huge.path, base::DataFileProblem::tooLarge, "File too large (over 16 MiB):\n"},
    };
#ifndef _WIN32
    Made fifo{testTempPath("data_file_fifo.dat")};
    ASSERT_EQ(mkfifo(fifo.path.c_str(), 0600), 0);
    Made loop{testTempPath("data_file_loop.dat")};
    std::filesystem::create_symlink(loop.path, loop.path);
    Made endless{testTempPath("data_file_endless.dat")};
    std::filesystem::create_symlink("/dev/zero", endless.path);
    Made device{testTempPath("data_file_device.dat")};
    std::filesystem::create_symlink("/dev/null", device.path);
    cases.push_back({"FIFO", fifo.path, base::DataFileProblem::notAFile, "Not a regular file:\n"});
    cases.push_back({"link loop", loop.path, base::DataFileProblem::linkLoop, "Symbolic link loop:\n"});
    cases.push_back({"endless (/dev/zero)", endless.path, base::DataFileProblem::notAFile, "Not a regular file:\n"});
    cases.push_back({"device (/dev/null)", device.path, base::DataFileProblem::notAFile, "Not a regular file:\n"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const Outcome got = read(c.path, base::dataFileLimit::model);
        EXPECT_EQ(got.problem, c.problem);
        EXPECT_EQ(got.size, 0u);
        EXPECT_EQ(base::dataFileMessage(c.problem, c.path.c_str(), base::dataFileLimit::model), c.message + c.path);
    }
}

#ifndef _WIN32
// A file that states no size but holds more than the limit (the system's
// own files, made as they are read) is read only to one byte past it.
TEST(DataFile, AFileStatingNoSizeIsReadOnlyToItsLimit)
{
    const char* stated0 = "/proc/self/maps";
    struct stat info {};
    if (stat(stated0, &info) != 0 || info.st_size != 0) GTEST_SKIP() << "no /proc/self/maps of size 0 here";
    base::DataFileBytes bytes;
    EXPECT_EQ(base::readDataFile(stated0, 10, bytes), base::DataFileProblem::tooLarge);
    EXPECT_EQ(base::readDataFile(stated0, base::dataFileLimit::model, bytes), base::DataFileProblem::none);
    EXPECT_GT(bytes.size, 10u);
}
#endif

}  // namespace
