/*
 * Uploads images to OpenGL and reads the result back, to check filters, wrap modes, sizes, level
 * counts and texels. The images are plain patterns, seeded noise, the sky faces and the painted
 * board. The small helpers take no texture name: they query whatever is bound to GL_TEXTURE_2D, so
 * a test must bind the texture it means first, or read straight after an upload, which leaves its
 * texture bound. Expected texels come from the source image, a reference painter, a box average
 * worked out here, or gluBuild2DMipmaps.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/gl.h"
#include "textures/procedural_textures.h"
#include "textures/texture.h"
#include "tests/textures/reference_textures.h"
#include "tests/support/gl_test_context.h"
#include "models/trace_tables.h"

namespace {

// Owns the pixels for one scope, so they are released even when a failed ASSERT returns from the
// test early. Copying is deleted because two copies would release the same pixels twice.
struct ScopedImage {
    base::RgbaImage image;
    ScopedImage(int32_t rows, int32_t columns) : image(base::makeOwnedImage(rows, columns)) {}
    ~ScopedImage() { base::releaseImage(image); }
    ScopedImage(const ScopedImage&) = delete;
    ScopedImage& operator=(const ScopedImage&) = delete;
};

// Reads from the texture bound at the time of the call. The value starts at 0, so a query that GL
// rejects gives 0 and not garbage.
GLint parameter(GLenum name)
{
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

// Gives 0 for a level that has no storage, which levelCount uses as its stop sign.
GLint levelSize(GLint level, GLenum which)
{
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, which, &value);
    return value;
}

// Levels with storage, counting from 0 up to the first without.
GLint levelCount()
{
    // The limit of 16 ends the loop whatever the driver answers. The largest image here, 1024 x
    // 1024, needs only 11 levels.
    GLint level = 0;
    while (level < 16 && levelSize(level, GL_TEXTURE_WIDTH) > 0) ++level;
    return level;
}

// count must be at least the width times the height of that level, since glGetTexImage writes the
// whole level into the buffer without knowing its size. Four bytes per texel match one uint32_t,
// with red in the lowest byte on a little-endian machine.
std::vector<uint32_t> texels(GLint level, int32_t count)
{
    std::vector<uint32_t> out(static_cast<size_t>(count));
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

}  // namespace

class TextureTest : public GlTest {};

TEST_F(TextureTest, UploadSetsFiltersSizesAndLevelsPerFilterMode)
{
    struct Case {
        int filterMode;
        GLint minFilter, magFilter, levels;
    };
    // 512 x 256: nine halvings of the width down to 1 x 1
    const Case cases[] = {{0, GL_NEAREST, GL_NEAREST, 1}, {1, GL_LINEAR, GL_LINEAR, 1}, {2, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, 10}};
    // The arguments are rows, then columns, so this is 512 wide and 256 high. The unequal sides
    // expose a swap of the two.
    ScopedImage image(256, 512);
    // Row 0 is one solid colour and every other row holds its column number, so both a flipped and
    // a shifted upload change the texels checked below.
    for (int32_t r = 0; r < 256; ++r)
        for (int32_t c = 0; c < 512; ++c) image.image.set(r, c, r == 0 ? 0xff0000ffu : 0x80000000u | static_cast<uint32_t>(c));
    for (const Case& c : cases) {
        // A new texture for each mode, because levels left from an earlier upload would be counted
        // with the new ones.
        textures::Texture texture;
        EXPECT_NE(texture.name, 0u);
        EXPECT_EQ(texture.width, 0);
        texture.upload(image.image, c.filterMode);
        EXPECT_EQ(texture.width, 512);
        EXPECT_EQ(texture.height, 256);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(static_cast<uint32_t>(bound), texture.name);   // left bound for the caller
        EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), c.minFilter) << c.filterMode;
        EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), c.magFilter) << c.filterMode;
        EXPECT_EQ(parameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
        EXPECT_EQ(parameter(GL_TEXTURE_WRAP_T), GL_REPEAT);
        EXPECT_EQ(levelSize(0, GL_TEXTURE_WIDTH), 512);
        EXPECT_EQ(levelSize(0, GL_TEXTURE_HEIGHT), 256);
        EXPECT_EQ(levelCount(), c.levels) << c.filterMode;
        if (c.levels > 1) {
            EXPECT_EQ(levelSize(1, GL_TEXTURE_WIDTH), 256);
            EXPECT_EQ(levelSize(1, GL_TEXTURE_HEIGHT), 128);
            EXPECT_EQ(levelSize(c.levels - 1, GL_TEXTURE_WIDTH), 1);
            EXPECT_EQ(levelSize(c.levels - 1, GL_TEXTURE_HEIGHT), 1);
        }
        // Row 0 of the image is texture row t = 0.
        std::vector<uint32_t> level0 = texels(0, 512 * 256);
        EXPECT_EQ(level0[0], 0xff0000ffu);
        EXPECT_EQ(level0[511], 0xff0000ffu);
        // Index 512 + 7 is row 1, column 7, which was painted 0x80000000 | 7.
        EXPECT_EQ(level0[512 + 7], 0x80000007u);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureTest, MipmappedTexturesGetDistinctNames)
{
    ScopedImage image(4, 8);
    uint32_t first = textures::makeMipmappedTexture(image.image);
    uint32_t second = textures::makeMipmappedTexture(image.image);
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);
    // Two textures exist by now, so the one to be queried is bound by name.
    glBindTexture(GL_TEXTURE_2D, second);
    EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_T), GL_REPEAT);
    EXPECT_EQ(levelCount(), 4);   // 8 x 4, 4 x 2, 2 x 1, 1 x 1
    // makeMipmappedTexture returns a bare name with no owning object, so the test deletes both
    // itself.
    GLuint names[2] = {first, second};
    glDeleteTextures(2, names);
}

TEST_F(TextureTest, AnImageWithoutPixelsBuildsNoMipmaps)
{
    // The size is set to 16 x 16 while no pixels are attached, so the missing levels are due to
    // the missing pixels and not to a zero size. The upload still records the width.
    base::RgbaImage none;
    none.rows = 16;
    none.columns = 16;
    textures::Texture texture;
    texture.upload(none, 2);
    EXPECT_EQ(texture.width, 16);
    EXPECT_EQ(levelCount(), 0);
    uint32_t name = textures::makeMipmappedTexture(none);
    EXPECT_NE(name, 0u);
    EXPECT_EQ(levelCount(), 0);
    GLuint n = name;
    glDeleteTextures(1, &n);
}

TEST_F(TextureTest, SkyFacesAreLinearClampedAndHoldTheirNoise)
{
    textures::Texture faces[6];
    textures::generateSkyFaces(faces);
    // One buffer serves all six faces: reference::skyFace repaints it on each pass before the
    // comparison.
    ScopedImage plain(256, 256);
    for (int32_t face = 0; face < 6; ++face) {
        EXPECT_EQ(faces[face].width, 256);
        EXPECT_EQ(faces[face].height, 256);
        // All six faces have been generated already, so each must be bound before the helpers can
        // query it.
        glBindTexture(GL_TEXTURE_2D, faces[face].name);
        EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
        EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        EXPECT_EQ(parameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
        EXPECT_EQ(parameter(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
        EXPECT_EQ(levelCount(), 1);
        reference::skyFace(plain.image, face);
        std::vector<uint32_t> got = texels(0, 256 * 256);
        // Counting the differences gives one failure per face with its total, where a check per
        // texel could print 65536 of them.
        int32_t differing = 0;
        for (int32_t i = 0; i < 256 * 256; ++i) differing += got[static_cast<size_t>(i)] != plain.image.pixels[i];
        EXPECT_EQ(differing, 0) << "face " << face;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The board's texture is its painted image uploaded with the mipmapped
// settings: the same steps as BoardModel::generateBoardTexture.
TEST_F(TextureTest, BoardImageUploadsAsAFullMipmapChain)
{
    ScopedImage board(1024, 1024);
    textures::paintBoardImage(board.image, models::padPointTable(), models::tracePointTable(), models::traceLinkTable());
    textures::Texture texture;
    texture.upload(board.image, 2);
    EXPECT_EQ(texture.width, 1024);
    EXPECT_EQ(texture.height, 1024);
    EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_T), GL_REPEAT);
    // 1024 is 2 to the power 10, so the levels run from 0 to 10, which makes eleven.
    EXPECT_EQ(levelCount(), 11);
    EXPECT_EQ(levelSize(10, GL_TEXTURE_WIDTH), 1);
    std::vector<uint32_t> level0 = texels(0, 1024 * 1024);
    int32_t differing = 0;
    for (int32_t i = 0; i < 1024 * 1024; ++i) differing += level0[static_cast<size_t>(i)] != board.image.pixels[i];
    EXPECT_EQ(differing, 0);
    // Level 1 is the 2 x 2 box average of level 0, rounded to nearest.
    std::vector<uint32_t> level1 = texels(1, 512 * 512);
    int32_t off = 0;
    for (int32_t r = 0; r < 512; ++r) {
        for (int32_t c = 0; c < 512; ++c) {
            // Each channel is averaged on its own and put back at its own shift, so no carry
            // reaches the next channel.
            uint32_t want = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                uint32_t sum = 0;
                // k runs over the 2 x 2 block: k / 2 picks the row and k % 2 the column, giving
                // (0,0), (0,1), (1,0) and (1,1).
                for (int32_t k = 0; k < 4; ++k) sum += (board.image.at(2 * r + k / 2, 2 * c + k % 2) >> shift) & 255u;
                // Adding 2 before dividing by 4 rounds to nearest, with halves going up: a sum of
                // 6 is 1.5 and gives 8 / 4 = 2, a sum of 5 is 1.25 and gives 7 / 4 = 1.
                want |= ((sum + 2) / 4) << shift;
            }
            off += level1[static_cast<size_t>(r * 512 + c)] != want;
        }
    }
    EXPECT_EQ(off, 0);
}

// The mipmapped upload makes every level with the texels of
// gluBuild2DMipmaps, for square, wide, tall and single-texel images.
TEST_F(TextureTest, MipmapLevelsMatchTheGluBuilder)
{
    // Each pair is rows, then columns. 3 x 5 is the only size with sides that are not powers of
    // two, so there GLU rescales the image before it builds the levels.
    const int32_t sizes[][2] = {{1024, 1024}, {256, 512}, {1, 8}, {8, 1}, {2, 2}, {1, 1}, {3, 5}};
    uint32_t seed = 12345;
    for (const auto& size : sizes) {
        ScopedImage image(size[0], size[1]);
        for (int32_t i = 0; i < image.image.count; ++i) {
            // The unsigned arithmetic wraps, and the fixed start value makes the same noise on
            // each run. The seed carries on from one size to the next, so the images differ.
            seed = seed * 1664525u + 1013904223u;
            image.image.pixels[i] = seed;
        }
        textures::Texture ours, theirs;
        ours.upload(image.image, 2);
        // Must come before the next bind, while the upload's texture is still the bound one.
        GLint oursLevels = levelCount();
        glBindTexture(GL_TEXTURE_2D, theirs.name);
        // GLU takes the width first, hence size[1] before size[0].
        gluBuild2DMipmaps(GL_TEXTURE_2D, 4, size[1], size[0], GL_RGBA, GL_UNSIGNED_BYTE, image.image.pixels);
        GLint theirLevels = levelCount();
        ASSERT_EQ(oursLevels, theirLevels) << size[0] << "x" << size[1];
        for (GLint level = 0; level < theirLevels; ++level) {
            glBindTexture(GL_TEXTURE_2D, theirs.name);
            GLint w = levelSize(level, GL_TEXTURE_WIDTH), h = levelSize(level, GL_TEXTURE_HEIGHT);
            std::vector<uint32_t> want = texels(level, w * h);
            glBindTexture(GL_TEXTURE_2D, ours.name);
            // These two checks also guard the read below: the buffer is sized from GLU's level,
            // and a larger level of ours would be written past its end.
            ASSERT_EQ(levelSize(level, GL_TEXTURE_WIDTH), w);
            ASSERT_EQ(levelSize(level, GL_TEXTURE_HEIGHT), h);
            EXPECT_EQ(texels(level, w * h), want) << size[0] << "x" << size[1] << " level " << level;
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
