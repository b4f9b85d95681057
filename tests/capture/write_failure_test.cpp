// Writes that fail part way, as on a full disk: a file size limit (the
// process's RLIMIT_FSIZE, which makes write() fail with EFBIG) stands in for
// the disk, so the test needs no mount. Whatever fails names its cause, and
// no file is left that claims more than it holds.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "capture/frame_writer.h"
#include "png/png_file.h"
#include "capture/wav_writer.h"

namespace {

uint32_t read32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

std::vector<uint8_t> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder of the test's own, removed with everything in it.
class Folder {
public:
    Folder()
    {
        const char* tmp = std::getenv("TMPDIR");
        path_ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/invite_write_failure_XXXXXX";
        if (mkdtemp(path_.data()) == nullptr) path_.clear();
    }
    ~Folder()
    {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Files larger than bytes cannot be written while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // Past the limit the kernel also sends SIGXFSZ, whose default ends
        // the process; a write then fails with EFBIG instead.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
};

// A picture whose PNG is large: noise does not compress.
png::Picture noise(int32_t w, int32_t h)
{
    png::Picture p;
    p.width = w;
    p.height = h;
    p.channels = 4;
    p.pixels.resize(static_cast<size_t>(w) * h * 4);
    uint32_t x = 12345;
    for (uint8_t& v : p.pixels) {
        x = x * 1664525u + 1013904223u;
        v = static_cast<uint8_t>(x >> 24);
    }
    return p;
}

const std::string tooLarge = std::strerror(EFBIG);

TEST(WriteFailure, WavHeaderCountsWhatReachedTheFile)
{
    Folder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string path = folder.path() + "/soundtrack.wav";
    std::vector<int16_t> samples(2 * 5000, 7);
    // Room for the header and 2489.5 stereo frames: the torn one goes.
    const rlim_t limit = 10002;
    capture::WavWriter wav;
    {
        FileSizeLimit small(limit);
        ASSERT_TRUE(wav.open(path.c_str(), capture::WavFormat{44100, 2}));
        EXPECT_FALSE(wav.write(samples.data(), 5000));
        EXPECT_FALSE(wav.close());
    }
    EXPECT_EQ(wav.error(), "cannot write " + path + ": " + tooLarge);
    const std::vector<uint8_t> bytes = fileBytes(path);
    ASSERT_EQ(bytes.size(), 44u + 2489u * 4u);
    EXPECT_EQ(read32(&bytes[4]), bytes.size() - 8);
    EXPECT_EQ(read32(&bytes[40]), bytes.size() - 44);
    EXPECT_EQ(wav.soundFrames(), 2489);
}

TEST(WriteFailure, CutWavFileShortensOnlyAndSettlesTheHeader)
{
    Folder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string path = folder.path() + "/cut.wav";
    std::vector<int16_t> samples(2 * 100, 3);
    capture::WavWriter wav;
    ASSERT_TRUE(wav.open(path.c_str(), capture::WavFormat{44100, 2}));
    ASSERT_TRUE(wav.write(samples.data(), 100));
    ASSERT_TRUE(wav.close());
    const struct {
        int64_t most;
        size_t frames;
    } cases[] = {{1000, 100}, {40, 40}, {40, 40}, {0, 0}};
    for (const auto& c : cases) {
        std::string error;
        ASSERT_TRUE(capture::cutWavFile(path, c.most, error)) << error;
        const std::vector<uint8_t> bytes = fileBytes(path);
        ASSERT_EQ(bytes.size(), 44 + 4 * c.frames) << c.most;
        EXPECT_EQ(read32(&bytes[4]), bytes.size() - 8);
        EXPECT_EQ(read32(&bytes[40]), 4 * c.frames);
        EXPECT_EQ(read32(&bytes[24]), 44100u);
    }
    std::string error;
    EXPECT_FALSE(capture::cutWavFile(folder.path() + "/none.wav", 1, error));
    EXPECT_NE(error.find(std::strerror(ENOENT)), std::string::npos) << error;
}

TEST(WriteFailure, PngThatDoesNotFitLeavesNoFile)
{
    Folder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string path = folder.path() + "/frame.png";
    std::string error;
    {
        FileSizeLimit small(20000);
        EXPECT_FALSE(png::writePng(path.c_str(), noise(128, 128), 3, error));
    }
    EXPECT_EQ(error, "cannot write " + path + ": " + tooLarge);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(WriteFailure, FrameWriterStopsAtTheFirstFrameThatFails)
{
    Folder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string frames = folder.path() + "/frames";
    capture::PngFrameWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(frames, error, 2));
    const png::Picture small = noise(16, 16);
    const png::Picture large = noise(128, 128);
    bool failed = false;
    {
        FileSizeLimit limit(20000);
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(writer.write(small, error)) << error;
        // The failure shows at a later write or at the end, with its cause.
        for (int i = 0; i < 20 && !failed; ++i) failed = !writer.write(large, error);
        if (!failed) failed = !writer.finish(error);
        else writer.finish(error);
    }
    EXPECT_TRUE(failed);
    EXPECT_NE(error.find(tooLarge), std::string::npos) << error;
    EXPECT_EQ(error.rfind("cannot write " + frames + "/frame_0000", 0), 0u) << error;
    // The small frames are whole; no file of a large one is left.
    for (const auto& entry : std::filesystem::directory_iterator(frames)) {
        png::Picture back;
        ASSERT_TRUE(png::readPng(entry.path().c_str(), back, error)) << entry.path() << ": " << error;
        EXPECT_EQ(back.width, 16) << entry.path();
    }
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::filesystem::exists(frames + "/" + capture::PngFrameWriter::frameName(i)));
}

TEST(WriteFailure, FramesWrittenPastTheOneThatFailedAreTakenAway)
{
    // Two threads: while one is still compressing the large frame that will
    // not fit, the other writes the small ones after it. The folder must end
    // at the frame before the failure, with no gap.
    Folder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string frames = folder.path() + "/frames";
    capture::PngFrameWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(frames, error, 2));
    const png::Picture small = noise(16, 16);
    const png::Picture large = noise(256, 256);
    {
        FileSizeLimit limit(20000);
        bool handedIn = true;
        for (int i = 0; i < 3 && handedIn; ++i) handedIn = writer.write(small, error);
        handedIn = handedIn && writer.write(large, error);
        for (int i = 0; i < 12 && handedIn; ++i) handedIn = writer.write(small, error);
        EXPECT_FALSE(writer.finish(error));
    }
    EXPECT_NE(error.find(tooLarge), std::string::npos) << error;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(frames)) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    const std::vector<std::string> expected = {capture::PngFrameWriter::frameName(0), capture::PngFrameWriter::frameName(1),
                                               capture::PngFrameWriter::frameName(2)};
    EXPECT_EQ(left, expected);
}

}  // namespace
