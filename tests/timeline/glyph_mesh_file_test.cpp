/*
 * Checks that glyph meshes survive the trip into bytes or a file and back unchanged, and that
 * damaged input leaves an empty font. Two sources feed the tests: a small hand-made font whose
 * byte offsets are known, and the meshes built from the installed letter font. The damage cases
 * patch or cut the small font's bytes at those offsets and read them into glyphs that are already
 * filled, so leftovers would show. The last test compiles display lists from the font and from the
 * build's file, draws the same letters with both and compares the pictures byte by byte.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/gl.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/temp_dir.h"
#include "timeline/glyph_lists.h"
#include "timeline/glyph_mesh.h"
#include "timeline/glyph_mesh_file.h"
#include "timeline/linux/font_face.h"
#include "timeline/linux/glyph_lists.h"
#include "timeline/outline_font.h"

namespace {

// The file the build writes into the browser build's data.
const std::string builtFile = std::string(INVITE_BINARY_DIR) + "/data-web/glyphs.dat";

template <typename T>
bool sameBytes(const std::vector<T>& a, const std::vector<T>& b)
{
    // Comparing bytes tells -0.0f from 0.0f, which == on floats would not. The empty check keeps
    // memcmp from being handed the null pointer that data() may return for an empty vector.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Every mesh, flag and metric equal bit for bit.
::testing::AssertionResult sameGlyphs(const timeline::OutlineGlyphs& a, const timeline::OutlineGlyphs& b)
{
    if (a.found != b.found) return ::testing::AssertionFailure() << "found differs";
    for (int code = 0; code < 256; ++code) {
        const timeline::GlyphMesh &ma = a.meshes[code], &mb = b.meshes[code];
        if (!sameBytes(ma.capTriangles, mb.capTriangles)) return ::testing::AssertionFailure() << "caps of " << code;
        if (!sameBytes(ma.walls, mb.walls)) return ::testing::AssertionFailure() << "walls of " << code;
        if (ma.tessellated != mb.tessellated) return ::testing::AssertionFailure() << "flag of " << code;
        if (std::memcmp(&a.metrics[code], &b.metrics[code], sizeof(timeline::GlyphMetricsFloat)) != 0) {
            return ::testing::AssertionFailure() << "metrics of " << code;
        }
    }
    return ::testing::AssertionSuccess();
}

// No font: nothing found, every mesh and metric empty.
::testing::AssertionResult noFont(const timeline::OutlineGlyphs& g)
{
    if (g.found) return ::testing::AssertionFailure() << "a font was found";
    for (int code = 0; code < 256; ++code) {
        if (!g.meshes[code].capTriangles.empty() || !g.meshes[code].walls.empty()) {
            return ::testing::AssertionFailure() << "mesh " << code << " kept";
        }
        // The small font gives each code an advance of at least 0.25, so metrics left over from it
        // cannot pass as empty here.
        if (g.metrics[code].gmfCellIncX != 0.0f || g.metrics[code].gmfBlackBoxY != 0.0f) {
            return ::testing::AssertionFailure() << "metrics " << code << " kept";
        }
    }
    return ::testing::AssertionSuccess();
}

std::unique_ptr<timeline::OutlineGlyphs> fontGlyphs()
{
    auto glyphs = std::make_unique<timeline::OutlineGlyphs>();
    timeline::buildOutlineGlyphs(*glyphs, timeline::findLetterFontFile());
    return glyphs;
}

// A small font of awkward values: signed zero, a subnormal, the extremes,
// an untessellated glyph; every other code has metrics and no shape.
std::unique_ptr<timeline::OutlineGlyphs> smallGlyphs()
{
    auto g = std::make_unique<timeline::OutlineGlyphs>();
    g->found = true;
    for (int code = 0; code < 256; ++code) {
        const float f = static_cast<float>(code);
        // Dividing by 512, 1024, 2048 or 4096 is exact in a float, while f / 300 mostly is not, so
        // the advances also carry rounded low bits through the round trip.
        g->metrics[code] = timeline::GlyphMetricsFloat{f / 512, f / 1024, timeline::GlyphPoint{-f / 4096, f / 2048}, 0.25f + f / 300, -0.0f};
    }
    g->meshes['A'].capTriangles = {{0, 0}, {1, 0}, {0, 1}, {-0.0f, 1e-40f}, {FLT_MAX, -FLT_MIN}, {0.1f, 0.7f}};
    g->meshes['A'].walls = {{{0, 0}, {1, 0}, {0, -1}}, {{1, 0}, {0, 1}, {0.70710677f, 0.70710677f}}};
    g->meshes['B'].walls = {{{0.3f, 0.3f}, {-FLT_MAX, 2}, {1, 0}}};
    g->meshes['B'].tessellated = false;
    g->meshes[255].capTriangles = {{0.5f, 0.5f}, {0.6f, 0.5f}, {0.5f, 0.6f}};
    return g;
}

// Where glyph 'A' of the small font keeps its counts and its first point.
constexpr size_t headerBytes = 16, emptyGlyphBytes = 36;
// Valid only because no code below 'A' has a shape, so 65 records of 36 bytes come before it: 16 +
// 65 * 36 = 2356. Giving a lower code points or walls in smallGlyphs would shift the offsets
// below.
constexpr size_t glyphA = headerBytes + 'A' * emptyGlyphBytes;
// Six metric floats fill the first 24 bytes of a record, then come the flag, the cap point count
// and the wall count, four bytes each.
constexpr size_t flagsA = glyphA + 24, capCountA = glyphA + 28, wallCountA = glyphA + 32, pointsA = glyphA + 36;

// Writes the low byte first, whatever the byte order of the machine. The caller must make sure
// that four bytes exist from 'at' on, since nothing here checks it.
void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

void putFloat(std::vector<uint8_t>& bytes, size_t at, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    put32(bytes, at, bits);
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // ASSERT returns from this helper alone, which is why it is void and why a failed open never
    // reaches fwrite.
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    ASSERT_EQ(std::fclose(f), 0);
}

}  // namespace

TEST(GlyphMeshFile, RoundTripKeepsEveryBit)
{
    struct Case {
        const char* name;
        std::unique_ptr<timeline::OutlineGlyphs> glyphs;
    };
    Case cases[] = {{"small font of awkward values", smallGlyphs()}, {"the letters' font", fontGlyphs()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a font glyphMeshBytes returns an empty vector, and the 16-byte compare below
        // would read past its end.
        ASSERT_TRUE(c.glyphs->found);
        const std::vector<uint8_t> bytes = timeline::glyphMeshBytes(*c.glyphs);
        // Eight bytes of magic, then version 1 and the glyph count 256 as 32-bit words with the
        // low byte first, so 256 appears as 00 01 00 00.
        ASSERT_EQ(std::memcmp(bytes.data(), "GLYPHMSH\x01\0\0\0\0\x01\0\0", 16), 0);
        auto back = std::make_unique<timeline::OutlineGlyphs>();
        ASSERT_TRUE(timeline::readGlyphMeshes(bytes.data(), bytes.size(), *back));
        EXPECT_TRUE(sameGlyphs(*c.glyphs, *back));
        EXPECT_TRUE(timeline::glyphMeshBytes(*back) == bytes) << "written again, the bytes differ";
    }
    // The small font's layout, counted by hand: the header, 256 glyph
    // records, and the points and walls of 'A', 'B' and 255.
    EXPECT_EQ(timeline::glyphMeshBytes(*smallGlyphs()).size(), 16u + 256 * 36 + (6 + 3) * 8 + (2 + 1) * 24);
    EXPECT_TRUE(timeline::glyphMeshBytes(timeline::OutlineGlyphs{}).empty());
}

TEST(GlyphMeshFile, TheBuildsFileHoldsTheFontsMeshes)
{
    auto fromFile = std::make_unique<timeline::OutlineGlyphs>();
    ASSERT_TRUE(timeline::readGlyphMeshFile(builtFile.c_str(), *fromFile)) << builtFile;
    // The font is meshed again on the machine running the test, so this holds only if the build
    // meshed the same font file with the same result.
    EXPECT_TRUE(sameGlyphs(*fontGlyphs(), *fromFile));
    EXPECT_FALSE(fromFile->meshes['H'].capTriangles.empty());
    EXPECT_FALSE(fromFile->meshes['H'].walls.empty());
}

TEST(GlyphMeshFile, DamagedBytesGiveNoFont)
{
    const std::vector<uint8_t> good = timeline::glyphMeshBytes(*smallGlyphs());
    const size_t size = good.size();
    using Damage = std::function<void(std::vector<uint8_t>&)>;
    auto cut = [](size_t keep) -> Damage { return [keep](std::vector<uint8_t>& b) { b.resize(keep); }; };
    auto word = [](size_t at, uint32_t value) -> Damage { return [=](std::vector<uint8_t>& b) { put32(b, at, value); }; };
    auto number = [](size_t at, float value) -> Damage { return [=](std::vector<uint8_t>& b) { putFloat(b, at, value); }; };
    // Bytes after glyph A's counts: a count may claim all of them, never more.
    const size_t afterCountsA = size - pointsA;
    // The counts lie just past the limit. After A's counts 9376 - 2392 = 6984 bytes remain, room
    // for 291 triangles of 24 bytes, so the case claims 292, or 876 points. Behind the six cap
    // points 6936 bytes remain, room for 289 walls, so it claims 290. Three walls would still fit
    // in the file: the third would swallow the 24 metric bytes of 'B' and reading would resume at
    // B's flag, so a bounds check alone does not catch it. The bad magic differs from the real one
    // only in its fourth byte.
    const struct {
        const char* name;
        Damage damage;
    } cases[] = {
        {"empty", cut(0)},
        {"cut in the magic", cut(5)},
        {"cut in the header", cut(13)},
        {"header only", cut(16)},
        {"cut in the first glyph's metrics", cut(headerBytes + 10)},
        {"cut in a glyph's counts", cut(capCountA + 2)},
        {"cut in the cap points", cut(pointsA + 20)},
        {"cut in the walls", cut(pointsA + 6 * 8 + 30)},
        {"last glyph cut short", cut(size - 1)},
        {"a byte after the last glyph", [](std::vector<uint8_t>& b) { b.push_back(0); }},
        {"bad magic", word(0, 0x47594c47)},
        {"version 0", word(8, 0)},
        {"version 2", word(8, 2)},
        {"255 glyphs", word(12, 255)},
        {"257 glyphs", word(12, 257)},
        {"cap count far too large", word(capCountA, 0xFFFFFFFF)},
        {"cap count a triangle past the end", word(capCountA, static_cast<uint32_t>((afterCountsA / 8 / 3 + 1) * 3))},
        {"cap count not whole triangles", word(capCountA, 5)},
        {"wall count far too large", word(wallCountA, 0xFFFFFFFF)},
        {"wall count one past the end", word(wallCountA, static_cast<uint32_t>((afterCountsA - 6 * 8) / 24 + 1))},
        {"wall count one too many", word(wallCountA, 3)},
        {"an unknown flag", word(flagsA, 3)},
        {"advance not a number", number(glyphA + 16, std::numeric_limits<float>::quiet_NaN())},
        {"point at infinity", number(pointsA + 4, std::numeric_limits<float>::infinity())},
        {"wall normal at minus infinity", number(pointsA + 6 * 8 + 20, -std::numeric_limits<float>::infinity())},
    };
    auto glyphs = std::make_unique<timeline::OutlineGlyphs>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        // Guards the table itself: a case that happened to write the value already there would
        // test nothing.
        ASSERT_NE(bytes, good);
        *glyphs = *smallGlyphs();   // what was there before goes
        EXPECT_FALSE(timeline::readGlyphMeshes(bytes.data(), bytes.size(), *glyphs));
        EXPECT_TRUE(noFont(*glyphs));
    }
    // The undamaged bytes still load into the glyphs that the failed reads emptied, so the
    // refusals above come from the damage alone.
    EXPECT_TRUE(timeline::readGlyphMeshes(good.data(), good.size(), *glyphs));
}

TEST(GlyphMeshFile, FilesThatCannotBeReadGiveNoFont)
{
    const std::string path = testTempPath("glyph_mesh_file_test.dat");
    auto small = smallGlyphs();
    ASSERT_TRUE(timeline::writeGlyphMeshFile(path.c_str(), *small));
    auto glyphs = std::make_unique<timeline::OutlineGlyphs>();
    ASSERT_TRUE(timeline::readGlyphMeshFile(path.c_str(), *glyphs));
    EXPECT_TRUE(sameGlyphs(*small, *glyphs));

    std::vector<uint8_t> bytes = timeline::glyphMeshBytes(*small);
    bytes.resize(bytes.size() / 2);
    writeBytes(path, bytes);
    // The cases fail at different stages. The missing file cannot be opened, a folder can be
    // opened for reading on Linux but not read, the half file reads well but does not parse, and
    // the endless one must be given up.
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"missing", testTempPath("no_such_glyph_file.dat")},
        {"a folder", testTempDir()},
        {"cut in half", path},
        {"endless (read no further than the limit)", "/dev/zero"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *glyphs = *small;
        EXPECT_FALSE(timeline::readGlyphMeshFile(c.path.c_str(), *glyphs));
        EXPECT_TRUE(noFont(*glyphs));
    }
    std::remove(path.c_str());

    // Nothing is written for no font, nor where no file can be.
    EXPECT_FALSE(timeline::writeGlyphMeshFile(path.c_str(), timeline::OutlineGlyphs{}));
    // Works only because the file was removed just before; otherwise the earlier one would open
    // and hide whether the refused write had created anything.
    EXPECT_EQ(std::fopen(path.c_str(), "rb"), nullptr);
    EXPECT_FALSE(timeline::writeGlyphMeshFile(testTempDir().c_str(), *small));
}

namespace {

// A few letters turned and lit as the letters in flight are, so the caps,
// the walls and their normals all show: the picture's red, green and blue.
std::vector<unsigned char> drawLetters(const timeline::OutlineFont& font)
{
    glViewport(0, 0, 512, 256);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(40.0, 2.0, 0.5, 20.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0.1f, 0.1f, 0.2f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    const GLfloat light[4] = {0.5f, 0.7f, 1.0f, 0.0f}, white[4] = {1, 1, 1, 1};
    const GLfloat diffuse[4] = {0.9f, 0.6f, 0.2f, 1}, specular[4] = {0.8f, 0.8f, 0.8f, 1};
    // Set while the modelview matrix is the identity, and with w = 0 it is a direction. The light
    // therefore stays fixed while each letter turns under it.
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 20.0f);
    // Unsigned, so that 0xE9 stays 233 instead of turning negative where char is signed.
    const unsigned char letters[] = {'H', 'g', '&', 0xE9, '@'};
    for (size_t i = 0; i < sizeof(letters); ++i) {
        glPushMatrix();
        // Five letters sit one unit apart from x = -2 to 2 and turn from -50 to 50 degrees, so the
        // outer ones show walls on opposite sides and the middle one is only tilted.
        glTranslatef(-2.0f + 1.0f * static_cast<float>(i), -0.3f, -4.0f);
        glRotatef(-50.0f + 25.0f * static_cast<float>(i), 0, 1, 0);
        glRotatef(25.0f, 1, 0, 0);
        glScalef(1.3f, 1.3f, 1.3f);
        timeline::drawGlyph(font, letters[i]);
        glPopMatrix();
    }
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    std::vector<unsigned char> rgb(512 * 256 * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 512, 256, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

}  // namespace

using GlyphMeshFileGl = GlTest;

TEST_F(GlyphMeshFileGl, ListsFromTheFileDrawTheFontsPixels)
{
    auto fromFont = fontGlyphs();
    auto fromFile = std::make_unique<timeline::OutlineGlyphs>();
    ASSERT_TRUE(timeline::readGlyphMeshFile(builtFile.c_str(), *fromFile)) << builtFile;
    timeline::OutlineFont direct, read;
    ASSERT_TRUE(timeline::compileOutlineFont(direct, *fromFont));
    ASSERT_TRUE(timeline::compileOutlineFont(read, *fromFile));
    const std::vector<unsigned char> expected = drawLetters(direct);
    const std::vector<unsigned char> got = drawLetters(read);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The letters are there, in many shades: a picture worth comparing.
    size_t lit = 0;
    bool shades[256] = {};
    for (size_t i = 0; i < expected.size(); i += 3) {
        // The background is the clear colour, where red 0.1 is taken as byte 25 and blue 0.2 as
        // 51. A pixel counts as lit when either of the two differs; green is not looked at.
        lit += expected[i] != 25 || expected[i + 2] != 51;
        shades[expected[i]] = true;
    }
    size_t shadeCount = 0;
    for (bool s : shades) shadeCount += s;
    // One pixel in twenty, 6553 of the 131072, must be exceeded. Two blank or flat pictures would
    // also match each other, so this and the shade count have to hold for the comparison to mean
    // anything.
    EXPECT_GT(lit, expected.size() / 3 / 20);
    EXPECT_GT(shadeCount, 40u);

    size_t differing = 0;
    for (size_t i = 0; i < expected.size(); ++i) differing += expected[i] != got[i];
    EXPECT_EQ(differing, 0u);
}
