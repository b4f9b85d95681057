/*
 * Checks how models get their GL textures and what a board model adds to a plain model. The
 * texture tests build objects by hand or load small text models written to temporary files, then
 * read the outcome back from GL through the object's texture name, where 0 means no texture. The
 * board tests compare its tables by pointer with the shared ones and follow its texture past the
 * board's destruction. They need a current GL context, since even constructing a board creates a
 * texture.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/gl_test_context.h"
#include "model_files.h"
#include "models/model.h"
#include "base/gl.h"
#include "base/image.h"
#include "models/trace_tables.h"

namespace {

class ModelTextures : public GlTest {};

// Leaves the texture bound, so a caller that depends on the earlier binding must restore it. The
// result stays 0 if the query fails.
GLint textureWidth(uint32_t name)
{
    GLint w = 0;
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    return w;
}

TEST_F(ModelTextures, ReplaceTextureMatchesTheWholeNameExactly)
{
    models::Model model;
    // Only entries 0 and 3 equal "arm.tga". The others differ by case, by folder, by a longer
    // ending or by being empty, so a looser comparison would show up in one of them.
    for (const char* name : {"arm.tga", "ARM.TGA", "data/arm.tga", "arm.tga", "arm.tga.bak", ""}) {
        models::ModelObject object;
        object.textureFile = name;
        model.objects.push_back(object);
    }
    // A name held before is overwritten, not deleted.
    GLuint held = 0;
    glGenTextures(1, &held);
    // A generated name counts as a texture for glIsTexture only once it has been bound; without
    // this the check on held at the end would fail.
    glBindTexture(GL_TEXTURE_2D, held);
    model.objects[0].texture = held;
    // Not a generated name, just a nonzero mark that shows an object that doesn't match keeps its
    // value.
    model.objects[1].texture = 77;

    // Rows come first: 4 high and 16 wide, which is why the widths below are expected to be 16.
    base::RgbaImage image = base::makeOwnedImage(4, 16);
    model.replaceTexture("none.tga", image);
    EXPECT_EQ(model.objects[0].texture, held);
    // Starts at 2 because the first two objects were given values above.
    for (size_t i = 2; i < model.objects.size(); ++i) EXPECT_EQ(model.objects[i].texture, 0u) << i;

    model.replaceTexture("arm.tga", image);
    // Released before the checks, so the new textures can't depend on the image's pixels.
    base::releaseImage(image);
    const uint32_t first = model.objects[0].texture, second = model.objects[3].texture;
    EXPECT_NE(first, held);
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second);   // each match gets a name of its own
    EXPECT_EQ(textureWidth(first), 16);
    EXPECT_EQ(textureWidth(second), 16);
    EXPECT_TRUE(glIsTexture(held));
    EXPECT_EQ(model.objects[1].texture, 77u);
    EXPECT_EQ(model.objects[2].texture, 0u);
    EXPECT_EQ(model.objects[4].texture, 0u);
    EXPECT_EQ(model.objects[5].texture, 0u);
}

// An uncompressed 24-bit TGA of the given size, bottom row first.
std::string tgaBytes(int w, int h)
{
    // The TGA header is 18 bytes, with sizes stored low byte first: a width of 300 gives 44, then
    // 1. An 8 by 2 image takes 18 + 16 * 3 = 66 bytes.
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = char(w & 0xff);
    bytes[13] = char(w >> 8);
    bytes[14] = char(h & 0xff);
    bytes[15] = char(h >> 8);
    bytes[16] = 24;
    // Pixels are stored blue, green, red, with no padding between rows.
    for (int i = 0; i < w * h; ++i) bytes += std::string{char(0x30), char(0x20), char(0x10)};
    return bytes;
}

TEST_F(ModelTextures, LoadGivesEachObjectWithAReadableFileItsOwnTexture)
{
    const std::string folder = testTempPath("textures");
    mkdir(folder.c_str(), 0700);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // load reads it.
    std::ofstream(folder + "/wood.tga", std::ios::binary) << tgaBytes(8, 2);
    // The world only groups its four kids and yields no object itself, so index 0 is the first
    // poly.
    const std::string text = "OBJECT world\nkids 4\n"
                             "OBJECT poly\ntexture \"wood.tga\"\nkids 0\n"
                             "OBJECT poly\ntexture \"wood.tga\"\nkids 0\n"
                             "OBJECT poly\ntexture \"missing.tga\"\nkids 0\n"
                             "OBJECT poly\ntexture \"\"\nkids 0\n";
    const std::string file = writeTempFile(text);
    // The prefix has no separator of its own: "/" is put between.
    models::Model model;
    model.load(file.c_str(), folder.c_str());
    ASSERT_EQ(model.objects.size(), 4u);
    EXPECT_NE(model.objects[0].texture, 0u);
    EXPECT_NE(model.objects[1].texture, 0u);
    EXPECT_NE(model.objects[0].texture, model.objects[1].texture);
    EXPECT_EQ(textureWidth(model.objects[0].texture), 8);
    EXPECT_EQ(model.objects[2].texture, 0u);
    EXPECT_EQ(model.objects[3].texture, 0u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Without the prefix the names are relative to the working folder.
    models::Model unprefixed;
    // Relies on the working folder holding no wood.tga.
    unprefixed.load(file.c_str(), "");
    for (const models::ModelObject& o : unprefixed.objects) EXPECT_EQ(o.texture, 0u);
}

class BoardModelTest : public GlTest {};

TEST_F(BoardModelTest, RefersToTheConstantTraceTablesAndOwnsItsTexture)
{
    // Declared outside the block so the name can still be tested after the board is destroyed.
    GLuint name = 0;
    {
        models::BoardModel board;
        EXPECT_TRUE(board.objects.empty());
        EXPECT_EQ(board.extent, (base::Vec3{}));
        // Equal pointers show that the board refers to the shared table instead of a copy; owns
        // being 0 below marks it as not the board's to free.
        EXPECT_EQ(board.padPoints.pairs, models::padPointTable().pairs);
        EXPECT_EQ(board.padPoints.count, 69);
        EXPECT_EQ(board.tracePoints.pairs, models::tracePointTable().pairs);
        EXPECT_EQ(board.tracePoints.count, 153);
        EXPECT_EQ(board.traceLinks.pairs, models::traceLinkTable().pairs);
        EXPECT_EQ(board.traceLinks.count, 125);
        EXPECT_EQ(board.tracePaths.pixels, models::tracePathGrid().pixels);
        EXPECT_EQ(board.tracePaths.count, 128);
        EXPECT_EQ(board.tracePaths.rows, 8);
        EXPECT_EQ(board.tracePaths.columns, 16);
        for (int32_t owns : {board.padPoints.owns, board.tracePoints.owns, board.traceLinks.owns, board.tracePaths.owns})
            EXPECT_EQ(owns, 0);
        name = board.boardTexture.name;
        ASSERT_NE(name, 0u);
        // Binding makes the name a texture for glIsTexture even if it was only generated so far.
        // Without it, the false result after the block would prove nothing.
        glBindTexture(GL_TEXTURE_2D, name);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_TRUE(glIsTexture(name));
    }
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The tables are program data and outlive the board.
    EXPECT_EQ(models::tracePointTable().first(0), 60);
}

TEST_F(BoardModelTest, LoadsAndDrawsLikeAModel)
{
    models::BoardModel board;
    // The temporary path string lives until the whole call ends, so c_str() stays valid during the
    // load.
    board.load(writeTempFile("OBJECT world\nkids 1\nOBJECT poly\nloc 0 0 0\nnumvert 3\n"
                             "-70 0 -100\n70 0 -100\n0 0 100\nnumsurf 1\nSURF 0x10\nrefs 3\n0 0 0\n1 0 0\n2 0 0\nkids 0\n")
                   .c_str(),
               "");
    // Greatest minus least per axis: x runs from -70 to 70, giving 140, and z from -100 to 100,
    // giving 200.
    EXPECT_EQ(board.extent, (base::Vec3{140, 0, 200}));
    models::Model& asModel = board;
    asModel.draw(true, -1, board.boardTexture.name);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

}  // namespace
