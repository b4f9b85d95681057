/*
 * Writes small TGA files byte by byte, reads them with textures::readTga and checks the image that
 * comes back. Each test makes a TempDir, joins a header to pixel bytes, writes the file and hands
 * the returned path to the reader, with a ScopedImage releasing the result. The cases cover files
 * that must give no image, the byte order at 24 and 32 bits, and files cut short. The last test
 * carries an image on into an OpenGL texture and reads its texels back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/gl.h"
#include "textures/texture.h"
#include "textures/tga_reader.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A fresh directory for one test's files, removed with its files afterwards.
class TempDir {
public:
    // mkdtemp replaces the six X's in place, so it needs the string's own writable buffer. On
    // failure path_ stays empty and ok() is false, which is why the tests assert ok() before they
    // write.
    TempDir()
    {
        std::string pattern = testTempPath("tga_reader_XXXXXX");
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    // The files go first, because a directory can only be removed once it is empty.
    ~TempDir()
    {
        for (const std::string& file : files_) std::remove(file.c_str());
        if (!path_.empty()) std::remove(path_.c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Returns the path whether or not the file could be opened, but only an opened file is listed
    // for removal.
    std::string write(const std::string& name, const Bytes& bytes)
    {
        std::string file = path_ + "/" + name;
        std::FILE* out = std::fopen(file.c_str(), "wb");
        if (out != nullptr) {
            // With no bytes the write is skipped and the opened file stays at zero length, which
            // is what the zero_bytes case needs.
            if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
            files_.push_back(file);
        }
        return file;
    }
    // Only builds the path and creates nothing, so it can name a file that does not exist.
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    bool ok() const { return !path_.empty(); }

private:
    std::string path_;
    std::vector<std::string> files_;
};

// An 18-byte header: type 2 (uncompressed true colour), the given size and
// depth, descriptor as given.
Bytes header(int width, int height, int bits, unsigned char descriptor = 0)
{
    Bytes h(18, 0);
    h[2] = 2;
    // Sizes are stored low byte first: a width of 256 becomes 0 then 1, and 65535, the most two
    // bytes can hold, becomes 255 then 255.
    h[12] = static_cast<unsigned char>(width & 255);
    h[13] = static_cast<unsigned char>(width >> 8);
    h[14] = static_cast<unsigned char>(height & 255);
    h[15] = static_cast<unsigned char>(height >> 8);
    h[16] = static_cast<unsigned char>(bits);
    h[17] = descriptor;
    return h;
}

// Joins a header and its pixel bytes into one file. The left side is taken by value, so it can be
// extended without changing the caller's bytes.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Takes over an image the reader has returned and releases it at the end of the scope, also when a
// failed ASSERT leaves the test early.
struct ScopedImage {
    base::RgbaImage image;
    explicit ScopedImage(base::RgbaImage i) : image(i) {}
    ~ScopedImage() { base::releaseImage(image); }
    ScopedImage(const ScopedImage&) = delete;
    ScopedImage& operator=(const ScopedImage&) = delete;
};

// Checks all four fields, so a refused file may not leave behind the size its header stated.
bool isEmpty(const base::RgbaImage& image)
{
    return image.rows == 0 && image.columns == 0 && image.count == 0 && image.pixels == nullptr;
}

}  // namespace

TEST(TgaReader, UnreadableFilesGiveAnEmptyImage)
{
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // 64 bytes are more than a 2 x 2 image needs at any depth used here (16 at 32 bits), so those
    // files are refused for their header and not for lack of data.
    const Bytes pixels(64, 0x55);
    Bytes shortHeader = header(2, 2, 24);
    shortHeader.pop_back();   // 17 bytes
    const Case cases[] = {
        {"zero_bytes.tga", {}},
        {"ten_bytes.tga", Bytes(10, 1)},
        {"seventeen_bytes.tga", shortHeader},
        {"sixteen_bit.tga", header(2, 2, 16) + pixels},
        {"eight_bit.tga", header(2, 2, 8) + pixels},
        {"zero_width.tga", header(0, 2, 24) + pixels},
        {"zero_height.tga", header(2, 0, 32) + pixels},
        // 65535 x 65535 pixels cannot be counted in 32 bits: refused, not wrapped
        {"too_large.tga", header(65535, 65535, 32) + pixels},
    };
    for (const Case& c : cases) {
        // The path is a temporary string that lives until the end of this full expression, long
        // enough for the read.
        ScopedImage read(textures::readTga(dir.write(c.name, c.bytes).c_str()));
        EXPECT_TRUE(isEmpty(read.image)) << c.name;
    }
    ScopedImage missing(textures::readTga(dir.file("missing.tga").c_str()));
    EXPECT_TRUE(isEmpty(missing.image));
    // A null path must give the same empty result as a missing file.
    ScopedImage none(textures::readTga(nullptr));
    EXPECT_TRUE(isEmpty(none.image));
}

TEST(TgaReader, ConvertsPixelsOfBothDepths)
{
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    struct Case {
        const char* name;
        Bytes bytes;
        int rows, columns;
        std::vector<uint32_t> want;
    };
    // The wanted words have red in the lowest byte, so the first and third stored bytes change
    // places: 0x10, 0x20, 0x30 becomes 0x00102030, and a fourth byte of 0x40 goes on top as
    // 0x40102030.
    const Case cases[] = {
        // 24 bits: B G R stored, alpha 0
        {"rgb.tga", header(2, 1, 24) + Bytes{0x10, 0x20, 0x30, 0x40, 0x50, 0x60}, 1, 2, {0x00102030u, 0x00405060u}},
        // 32 bits: B G R A stored
        {"rgba.tga", header(1, 1, 32) + Bytes{0x10, 0x20, 0x30, 0x40}, 1, 1, {0x40102030u}},
        // rows as stored, whatever the origin bit says; bytes past the
        // pixels are ignored
        {"top_left.tga", header(1, 2, 32, 0x20) + Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 9}, 2, 1, {0x04010203u, 0x08050607u}},
        // the ID and colour-map fields are not looked at: pixels start at 18
        {"with_id.tga", [] { Bytes h = header(2, 1, 24); h[0] = 3; h[1] = 1; return h; }() + Bytes{1, 2, 3, 4, 5, 6}, 1, 2,
         {0x00010203u, 0x00040506u}},
    };
    for (const Case& c : cases) {
        ScopedImage read(textures::readTga(dir.write(c.name, c.bytes).c_str()));
        ASSERT_EQ(read.image.rows, c.rows) << c.name;
        ASSERT_EQ(read.image.columns, c.columns) << c.name;
        // Asserted before the loop below, which uses the image's count to index the wanted list.
        ASSERT_EQ(read.image.count, c.rows * c.columns) << c.name;
        // The image must own its pixels, as the caller is the one to release them.
        EXPECT_EQ(read.image.owns, 1) << c.name;
        for (int i = 0; i < read.image.count; ++i) EXPECT_EQ(read.image.pixels[i], c.want[static_cast<size_t>(i)]) << c.name << " " << i;
    }
}

TEST(TgaReader, TruncatedFileKeepsItsSizeWithTheUnreadRowsZero)
{
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    // 3 x 4 pixels; the file ends one and a half rows in (the half row is
    // not kept either).
    for (int bits : {24, 32}) {
        int bytesPerPixel = bits / 8, rowBytes = 3 * bytesPerPixel;
        Bytes stored;
        // At 24 bits a row is 9 bytes and 9 + 4 = 13 are stored, at 32 bits 12 + 6 = 18. The
        // values start at 1, so a stored byte can't be mistaken for an unread zero.
        for (int i = 0; i < rowBytes + rowBytes / 2; ++i) stored.push_back(static_cast<unsigned char>(i + 1));
        std::string name = "short" + std::to_string(bits) + ".tga";
        ScopedImage read(textures::readTga(dir.write(name, header(3, 4, bits) + stored).c_str()));
        ASSERT_EQ(read.image.rows, 4) << bits;
        ASSERT_EQ(read.image.columns, 3) << bits;
        for (int c = 0; c < 3; ++c) {
            const unsigned char* b = &stored[static_cast<size_t>(c * bytesPerPixel)];
            // For column 0 the stored bytes 1, 2, 3 give 0x00010203 at 24 bits, and 1, 2, 3, 4
            // give 0x04010203 at 32 bits.
            uint32_t want = static_cast<uint32_t>(b[2]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[0]) << 16 |
                            (bits == 32 ? static_cast<uint32_t>(b[3]) << 24 : 0u);
            EXPECT_EQ(read.image.at(0, c), want) << bits << " column " << c;
        }
        // Row 1 must be zero throughout, even though the file holds its first pixel in full: at 24
        // bits that is the bytes 10, 11, 12.
        for (int r = 1; r < 4; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_EQ(read.image.at(r, c), 0u) << bits << " " << r << "," << c;
    }
}

class TgaTextureTest : public GlTest {};

TEST_F(TgaTextureTest, FirstStoredRowIsTextureRowZeroAndEachReadGetsItsOwnName)
{
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    // 2 x 4, 24 bits: first stored row red, the others blue.
    Bytes stored;
    // Bytes are stored blue first, so {0, 0, 255} is red and reads back as 0x000000ff, while {255,
    // 0, 0} is blue and reads back as 0x00ff0000. Alpha is 0 in both, as 24-bit files carry none.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c) stored = stored + (r == 0 ? Bytes{0, 0, 255} : Bytes{255, 0, 0});
    std::string file = dir.write("red_first.tga", header(2, 4, 24) + stored);
    uint32_t names[2] = {};
    // Reads the same file twice. Each image is released at the end of its pass, before the texels
    // are checked, which works because GL keeps its own copy.
    for (uint32_t& name : names) {
        ScopedImage read(textures::readTga(file.c_str()));
        ASSERT_EQ(read.image.rows, 4);
        name = textures::makeMipmappedTexture(read.image);
    }
    EXPECT_NE(names[0], 0u);
    EXPECT_NE(names[0], names[1]);
    for (uint32_t name : names) {
        glBindTexture(GL_TEXTURE_2D, name);
        // Eight texels hold level 0 exactly: 2 wide by 4 high, both powers of two, so the mipmap
        // builder has no need to rescale it.
        uint32_t texels[8] = {};
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        for (int t = 0; t < 4; ++t)
            for (int s = 0; s < 2; ++s)
                EXPECT_EQ(texels[t * 2 + s], t == 0 ? 0x000000ffu : 0x00ff0000u) << "name " << name << " t " << t;
        GLint minFilter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteTextures(2, names);
}
