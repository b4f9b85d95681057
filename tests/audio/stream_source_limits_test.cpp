// A sound file is decoded whole into memory, so what it may decode to is
// bounded by its size: a small FLAC of constant blocks that unpacks to
// minutes of sound does not open, while a file of the same kind that stays
// within the bound plays to the frame.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/sound_source.h"
#include "audio/stream_source.h"

namespace {

// A folder of the test's own under $TMPDIR, removed with what is in it.
class Folder {
public:
    Folder()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/stream_limits_XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~Folder()
    {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    bool ok() const { return !path_.empty(); }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Stereo FLAC of the given length holding one constant level: the encoder
// packs each block into a few bytes.
bool writeConstantFlac(const std::string& path, int64_t frames)
{
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) return false;
    std::vector<short> chunk(2 * 65536, 1000);
    bool ok = true;
    for (int64_t done = 0; done < frames && ok;) {
        sf_count_t n = static_cast<sf_count_t>(std::min<int64_t>(65536, frames - done));
        ok = sf_writef_short(file, chunk.data(), n) == n;
        done += n;
    }
    return sf_close(file) == 0 && ok;
}

}  // namespace

TEST(StreamSourceLimits, AFileThatDecodesToMoreThanItsSizeAllowsDoesNotOpen)
{
    Folder folder;
    ASSERT_TRUE(folder.ok());
    struct Case {
        const char* name;
        int64_t frames;
    };
    for (const Case& c : {Case{"within.flac", 1 << 20}, Case{"beyond.flac", 12 << 20}}) {
        const std::string path = folder.file(c.name);
        ASSERT_TRUE(writeConstantFlac(path, c.frames)) << c.name;
        const uint64_t bytes = std::filesystem::file_size(path);
        const bool fits = uint64_t(c.frames) <= audio::decodedFrameLimit(bytes);
        auto source = audio::openStreamSource(path.c_str(), false);
        if (fits) {
            ASSERT_NE(source, nullptr) << c.name << ", " << bytes << " bytes";
            EXPECT_EQ(source->lengthFrames(), uint64_t(c.frames)) << c.name;
        } else {
            EXPECT_EQ(source, nullptr) << c.name << ", " << bytes << " bytes";
        }
        // The cases stand on either side of the bound.
        EXPECT_EQ(fits, c.frames == (1 << 20)) << c.name << ", " << bytes << " bytes";
    }
}
