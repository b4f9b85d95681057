// Texture files whose header asks for more than a texture can hold, or more
// than the file carries: no image, so the object draws untextured, and the
// mipmap builder is never handed a size GLU cannot take.
#include <gtest/gtest.h>
#include <unistd.h>
#if defined(__unix__)
#include <sys/mman.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "models/model.h"
#include "base/gl.h"
#include "textures/texture.h"
#include "textures/tga_reader.h"
#include "tests/support/gl_test_context.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A folder of the test's own under $TMPDIR, removed with its files.
class Folder {
public:
    Folder()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/texture_limits_XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~Folder()
    {
        for (const std::string& file : files_) std::remove(file.c_str());
        if (!path_.empty()) rmdir(path_.c_str());
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    std::string write(const std::string& name, const Bytes& bytes)
    {
        std::string file = path_ + "/" + name;
        if (std::FILE* out = std::fopen(file.c_str(), "wb")) {
            if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
            files_.push_back(file);
        }
        return file;
    }

private:
    std::string path_;
    std::vector<std::string> files_;
};

// An uncompressed true-colour TGA: the 18-byte header, then pixelBytes bytes.
Bytes tga(int width, int height, int bits, size_t pixelBytes)
{
    Bytes b(18 + pixelBytes, 0x5a);
    std::fill(b.begin(), b.begin() + 18, 0);
    b[2] = 2;
    b[12] = static_cast<unsigned char>(width & 255);
    b[13] = static_cast<unsigned char>(width >> 8);
    b[14] = static_cast<unsigned char>(height & 255);
    b[15] = static_cast<unsigned char>(height >> 8);
    b[16] = static_cast<unsigned char>(bits);
    return b;
}

struct Read {
    base::RgbaImage image;
    explicit Read(base::RgbaImage i) : image(i) {}
    ~Read() { base::releaseImage(image); }
    Read(const Read&) = delete;
    Read& operator=(const Read&) = delete;
};

struct SizeCase {
    const char* name;
    int width, height, bits;
    size_t pixelBytes;     // bytes after the header
    int32_t largestSide;   // what the texture could hold
    bool kept;             // an image of the header's size, else none
};

class StatedSize : public ::testing::TestWithParam<SizeCase> {};

// The stated pixel bytes of w x h at the given depth, for the file-size cases.
constexpr size_t bytesOf(int w, int h, int bits) { return size_t(w) * size_t(h) * size_t(bits / 8); }

// 1100 x 1024 at 32 bits states 4 505 600 bytes: held by a file that carries
// half of what is beyond the 4 MiB allowance.
constexpr size_t wideStated = bytesOf(1100, 1024, 32);
constexpr size_t wideNeeded = (wideStated - textures::truncatedTgaAllowance + 1) / 2;

}  // namespace

TEST_P(StatedSize, IsKeptOnlyWhenATextureCanHoldItAndTheFileCouldHaveHeldIt)
{
    const SizeCase& c = GetParam();
    Folder folder;
    ASSERT_TRUE(folder.ok());
    std::string file = folder.write("t.tga", tga(c.width, c.height, c.bits, c.pixelBytes));
    Read read(textures::readTga(file.c_str(), c.largestSide));
    if (c.kept) {
        EXPECT_EQ(read.image.columns, c.width);
        EXPECT_EQ(read.image.rows, c.height);
        ASSERT_NE(read.image.pixels, nullptr);
        // Rows the file carries are read, the rest stay zero.
        size_t rowBytes = bytesOf(c.width, 1, c.bits);
        if (c.pixelBytes >= rowBytes) {
            EXPECT_NE(read.image.pixels[0], 0u);
        }
        if (c.pixelBytes < bytesOf(c.width, c.height, c.bits)) {
            EXPECT_EQ(read.image.pixels[read.image.count - 1], 0u);
        }
    } else {
        EXPECT_EQ(read.image.pixels, nullptr);
        EXPECT_EQ(read.image.rows, 0);
        EXPECT_EQ(read.image.columns, 0);
        EXPECT_EQ(read.image.count, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    TgaReader, StatedSize,
    ::testing::Values(
        //       name                       width  height bits pixelBytes                largest            kept
        SizeCase{"crashedGlu",              23171, 23171, 32,  0,                        base::largestImageSide,  false},
        SizeCase{"largestHeader",           65535, 65535, 24,  0,                        base::largestImageSide,  false},
        SizeCase{"eighteenBytesForAGig",    16384, 16384, 32,  0,                        base::largestImageSide,  false},
        SizeCase{"oneWiderThanTheContext",  65,    1,     32,  bytesOf(65, 1, 32),       64,                false},
        SizeCase{"oneHigherThanTheContext", 1,     65,    24,  bytesOf(1, 65, 24),       64,                false},
        SizeCase{"asLargeAsTheContext",     64,    64,    32,  bytesOf(64, 64, 32),      64,                true},
        SizeCase{"truncatedWithinAllowance", 1024, 1024,  32,  0,                        base::largestImageSide,  true},
        SizeCase{"halfTheRowsThere",        256,   256,   24,  bytesOf(256, 128, 24),    base::largestImageSide,  true},
        SizeCase{"cutJustTooShort",         1100,  1024,  32,  wideNeeded - 1,           base::largestImageSide,  false},
        SizeCase{"cutJustLongEnough",       1100,  1024,  32,  wideNeeded,               base::largestImageSide,  true}),
    [](const ::testing::TestParamInfo<SizeCase>& shown) { return std::string(shown.param.name); });

class TextureLimitTest : public GlTest {
protected:
    GLint levelWidth(uint32_t name)
    {
        GLint width = 0;
        glBindTexture(GL_TEXTURE_2D, name);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        return width;
    }
};

TEST_F(TextureLimitTest, TheLargestSideIsTheContextsUpToWhatGluCanTake)
{
    GLint driver = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &driver);
    ASSERT_GT(driver, 0);
    EXPECT_EQ(textures::largestTextureSide(), std::min<int32_t>(driver, base::largestImageSide));
}

TEST_F(TextureLimitTest, AnImageWiderThanTheContextHoldsBuildsNoLevels)
{
    const int32_t largest = textures::largestTextureSide();
    for (int32_t columns : {largest, largest + 1}) {
        base::RgbaImage image = base::makeOwnedImage(1, columns);
        ASSERT_NE(image.pixels, nullptr);
        uint32_t mipmapped = textures::makeMipmappedTexture(image);
        textures::Texture holder;
        holder.upload(image, 2);
        if (columns <= largest) {
            EXPECT_EQ(levelWidth(mipmapped), columns);
            EXPECT_EQ(levelWidth(holder.name), columns);
        } else {
            EXPECT_EQ(levelWidth(mipmapped), 0);
            EXPECT_EQ(levelWidth(holder.name), 0);
        }
        GLuint n = mipmapped;
        glDeleteTextures(1, &n);
        base::releaseImage(image);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureLimitTest, AModelObjectWithAnOversizedTextureDrawsUntextured)
{
    Folder folder;
    ASSERT_TRUE(folder.ok());
    folder.write("arm.tga", tga(23171, 23171, 32, 0));
    folder.write("fine.tga", tga(2, 2, 24, 12));
    std::string text = "AC3Db\nOBJECT world\nkids 2\n";
    for (const char* name : {"arm.tga", "fine.tga"})
        text += std::string("OBJECT poly\ntexture \"") + name + "\"\nnumvert 3\n0 0 0\n1 0 0\n0 1 0\nnumsurf 1\nSURF 0x10\nrefs 3\n0 0 0\n1 1 0\n2 0 1\nkids 0\n";
    std::string model = folder.write("model.ac", Bytes(text.begin(), text.end()));
    class Loaded final : public models::Model {} loaded;
    loaded.load(model.c_str(), folder.path().c_str());
    ASSERT_EQ(loaded.objects.size(), 2u);
    EXPECT_EQ(loaded.objects[0].texture, 0u);
    EXPECT_NE(loaded.objects[1].texture, 0u);
    EXPECT_EQ(levelWidth(loaded.objects[1].texture), 2);
}

#if defined(__unix__)
// GLU reads a pixel past the end of an image whose size it rescales (256 x
// 126 does it). An image that ends right before an unmapped page, as a large
// allocation of its own can, then crashed the program; the texels must be
// those GLU makes from memory it may read.
TEST_F(TextureLimitTest, AnImageThatEndsAtTheEndOfItsMemoryMipmapsAsGluWouldFromAnyOther)
{
    const int32_t width = 256, height = 126;
    const size_t bytes = size_t(width) * size_t(height) * 4, page = size_t(sysconf(_SC_PAGESIZE));
    const size_t mapped = (bytes + page - 1) / page * page + page;
    void* map = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    auto* base = static_cast<unsigned char*>(map);
    ASSERT_EQ(mprotect(base + mapped - page, page, PROT_NONE), 0);
    auto* pixels = reinterpret_cast<uint32_t*>(base + mapped - page - bytes);
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) pixels[i] = uint32_t(i * 2654435761u);
    base::RgbaImage image = base::wrapImage(pixels, height, width);

    uint32_t ours = textures::makeMipmappedTexture(image);
    // The same pixels with room to spare behind them, straight to GLU.
    std::vector<uint32_t> roomy(pixels, pixels + size_t(width) * size_t(height));
    roomy.resize(roomy.size() + 2 * size_t(width), 0);
    GLuint glu = 0;
    glGenTextures(1, &glu);
    glBindTexture(GL_TEXTURE_2D, glu);
    gluBuild2DMipmaps(GL_TEXTURE_2D, 4, width, height, GL_RGBA, GL_UNSIGNED_BYTE, roomy.data());

    int levels = 0;
    for (GLint level = 0;; ++level) {
        GLint w = 0, h = 0;
        glBindTexture(GL_TEXTURE_2D, glu);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
        if (w == 0) break;
        std::vector<uint32_t> want(size_t(w) * size_t(h)), got(size_t(w) * size_t(h), 0);
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, want.data());
        glBindTexture(GL_TEXTURE_2D, ours);
        GLint oursWidth = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &oursWidth);
        ASSERT_EQ(oursWidth, w) << "level " << level;
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, got.data());
        EXPECT_EQ(got, want) << "level " << level;
        ++levels;
    }
    EXPECT_EQ(levels, 9);   // 256 x 128 (rescaled) down to 1 x 1
    GLuint names[2] = {ours, glu};
    glDeleteTextures(2, names);
    munmap(map, mapped);
}
#endif
