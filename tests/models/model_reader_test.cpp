/*
 * Checks how model text is read into materials, objects, vertices, surfaces and texture paths,
 * whether the text is well formed, cut short or wrong. Tests of whole texts write them to a
 * temporary file, load it and compare fields; others hand a string stream straight to readVertex,
 * readSurfaceRef or readSurface to see what one call takes from it. Where many inputs share one
 * rule, a struct of cases feeds a parameterised test. The last group loads names that are missing
 * or unusable and checks the message on standard error together with a record, which the fixture
 * attaches before loading and detaches afterwards.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "models/model.h"
#include "model_files.h"
#include "models/model_reader.h"
#include "scene/missing_file_box.h"

namespace {

// Several tests load this text, so a change here reaches them all. Material numbers count from 0
// in file order: mat 1 is the glass one. The double blanks between the colour groups only separate
// words.
const char* const twoMaterialsOneQuad =
    "AC3Db\n"
    "MATERIAL \"red\" rgb 1 0 0  amb 0.2 0.1 0.05  emis 0 0 0  spec 0.5 0.5 0.5  shi 32  trans 0\n"
    "MATERIAL \"glass\" rgb 0.25 0.5 0.75  amb 0 0 0  emis 0.125 0 0  spec 1 1 1  shi 128  trans 0.5\n"
    "OBJECT world\n"
    "kids 1\n"
    "OBJECT poly\n"
    "name \"plate\"\n"
    "texture \"plate.tga\"\n"
    "texrep 1 1\n"
    "loc 1.5 -2 3\n"
    "crease 30.0\n"
    "numvert 4\n"
    "-1 -1 0\n"
    "1 -1 0\n"
    "1 1 0\n"
    "-1 1 0\n"
    "numsurf 1\n"
    "SURF 0x10\n"
    "mat 1\n"
    "refs 4\n"
    "0 0 0\n"
    "1 1 0\n"
    "2 1 1\n"
    "3 0 1\n"
    "kids 0\n";

TEST(ModelReader, ReadsMaterialsObjectsVerticesAndSurfaces)
{
    auto model = loadModelText(twoMaterialsOneQuad);
    ASSERT_EQ(model->materials.size(), 2u);
    const models::ModelMaterial& glass = model->materials[1];
    EXPECT_EQ(glass.diffuse[0], 0.25f);
    EXPECT_EQ(glass.diffuse[1], 0.5f);
    EXPECT_EQ(glass.diffuse[2], 0.75f);
    EXPECT_EQ(glass.emission[0], 0.125f);
    EXPECT_EQ(glass.specular[2], 1.0f);
    EXPECT_EQ(glass.shininess, 128);
    EXPECT_EQ(glass.transparency, 0.5f);
    EXPECT_EQ(model->materials[0].ambient[1], 0.1f);
    EXPECT_EQ(model->materials[0].shininess, 32);

    ASSERT_EQ(model->objects.size(), 1u);
    const models::ModelObject& plate = model->objects[0];
    EXPECT_EQ(plate.textureFile, "plate.tga");
    EXPECT_EQ(plate.texture, 0u);   // no such file beside the tests
    EXPECT_EQ(plate.location, (base::Vec3{1.5f, -2.0f, 3.0f}));
    ASSERT_EQ(plate.vertices.size(), 4u);
    EXPECT_EQ(plate.vertices[2].position, (base::Vec3{1, 1, 0}));
    ASSERT_EQ(plate.surfaces.size(), 1u);
    const models::ModelSurface& quad = plate.surfaces[0];
    EXPECT_EQ(quad.materialIndex, 1);
    ASSERT_EQ(quad.refs.size(), 4u);
    EXPECT_EQ(quad.refs[3].vertexIndex, 3);
    EXPECT_EQ(quad.refs[3].u, 0.0f);
    EXPECT_EQ(quad.refs[3].v, 1.0f);
    // The text holds no normals; they are worked out from the corners during load: the edges (2,
    // 0, 0) and (0, 2, 0) give +z.
    EXPECT_EQ(quad.normal, (base::Vec3{0, 0, 1}));
    EXPECT_EQ(quad.refs[0].normal, (base::Vec3{0, 0, 1}));
    // Extent over the corners, location included.
    EXPECT_EQ(model->extent, (base::Vec3{2, 2, 0}));
}

// The lines go between OBJECT poly and kids 0; location and vertices are what the object should
// then hold, with a zero location when no loc line was recognised.
struct LineCase {
    const char* name;
    const char* objectLines;
    base::Vec3 location;
    size_t vertices;
};

class KeywordAtColumnZero : public ::testing::TestWithParam<LineCase> {};

TEST_P(KeywordAtColumnZero, OnlyThenIsTheLineRead)
{
    const LineCase& c = GetParam();
    auto model = loadModelText(oneObject(c.objectLines));
    ASSERT_EQ(model->objects.size(), 1u);
    EXPECT_EQ(model->objects[0].location, c.location);
    EXPECT_EQ(model->objects[0].vertices.size(), c.vertices);
}

// With a blank before numvert the line is passed over, and so is 4 5 6 after it, which is then no
// vertex line but an unknown one. A second loc line replaces the first; adding them would give (5,
// 7, 9).
INSTANTIATE_TEST_SUITE_P(
    ModelReader, KeywordAtColumnZero,
    ::testing::Values(LineCase{"loc", "loc 1 2 3\n", {1, 2, 3}, 0},
                      LineCase{"blankBeforeLoc", " loc 1 2 3\n", {}, 0},
                      LineCase{"tabBeforeLoc", "\tloc 1 2 3\n", {}, 0},
                      LineCase{"upperCaseLoc", "LOC 1 2 3\n", {}, 0},
                      LineCase{"numvert", "numvert 1\n4 5 6\n", {}, 1},
                      LineCase{"blankBeforeNumvert", " numvert 1\n4 5 6\n", {}, 0},
                      LineCase{"laterLocReplaces", "loc 1 2 3\nloc 4 5 6\n", {4, 5, 6}, 0}),
    caseName);

TEST(ModelReader, TopLevelKeywordsCountOnlyAtColumnZero)
{
    auto model = loadModelText(
        " MATERIAL \"a\" rgb 1 1 1 amb 0 0 0 emis 0 0 0 spec 0 0 0 shi 1 trans 0\n"
        "material \"b\" rgb 1 1 1 amb 0 0 0 emis 0 0 0 spec 0 0 0 shi 1 trans 0\n"
        " OBJECT world\nkids 1\nOBJECT poly\nkids 0\n"
        "object world\nkids 1\nOBJECT poly\nkids 0\n");
    // Once the world line is not recognised, the kids and OBJECT poly lines below it have no
    // meaning at the top level, so no object comes from either block.
    EXPECT_TRUE(model->materials.empty());
    EXPECT_TRUE(model->objects.empty());
}

// Only a line that is exactly "kids 0" ends an object: with anything else
// the next object's lines run into the same object.
class EndOfObject : public ::testing::TestWithParam<const char*> {};

TEST_P(EndOfObject, NeedsTheExactLine)
{
    const std::string ending = GetParam();
    auto model = loadModelText("OBJECT world\nkids 2\n"
                               "OBJECT poly\nnumvert 1\n1 0 0\n" + ending + "\n"
                               "OBJECT poly\nloc 5 0 0\nnumvert 1\n2 0 0\nkids 0\n");
    // After the wrong ending the first object reads on: the next numvert 1 appends a second
    // vertex, loc sets the location, and the last kids 0 ends it.
    ASSERT_EQ(model->objects.size(), 2u);
    const models::ModelObject& first = model->objects[0];
    ASSERT_EQ(first.vertices.size(), 2u);
    EXPECT_EQ(first.vertices[1].position.x, 2.0f);
    EXPECT_EQ(first.location.x, 5.0f);
    // The second count is honoured at the end of the file: an empty object.
    EXPECT_TRUE(model->objects[1].vertices.empty());
}

INSTANTIATE_TEST_SUITE_P(ModelReader, EndOfObject,
                         ::testing::Values("kids 0 ", " kids 0", "kids 00", "kids 0\t", "kids  0", "Kids 0"));

TEST(ModelReader, ExactKidsZeroEndsTheObject)
{
    auto model = loadModelText("OBJECT world\nkids 2\n"
                               "OBJECT poly\nnumvert 1\n1 0 0\nkids 0\n"
                               "OBJECT poly\nloc 5 0 0\nnumvert 1\n2 0 0\nkids 0\n");
    ASSERT_EQ(model->objects.size(), 2u);
    EXPECT_EQ(model->objects[0].vertices.size(), 1u);
    EXPECT_EQ(model->objects[1].location.x, 5.0f);
    EXPECT_EQ(model->objects[1].vertices[0].position.x, 2.0f);
}

TEST(ModelReader, GroupObjectTakesItsFirstChildAndSkipsTheRest)
{
    auto model = loadModelText("AC3Db\nOBJECT world\nkids 1\n"
                               "OBJECT group\nname \"pair\"\nloc 1 0 0\nkids 2\n"
                               "OBJECT poly\nloc 0 2 0\nnumvert 3\n0 0 0\n1 0 0\n0 1 0\n"
                               "numsurf 1\nSURF 0x10\nrefs 3\n0 0 0\n1 0 0\n2 0 0\nkids 0\n"
                               "OBJECT poly\nloc 9 9 9\nnumvert 4\n0 0 0\n1 0 0\n0 1 0\n7 7 7\n"
                               "numsurf 1\nSURF 0x10\nrefs 3\n0 0 0\n1 0 0\n2 0 0\nkids 0\n");
    // The group's kids 2 is not kids 0, so reading runs on into the first child, whose kids 0 ends
    // the object. The world asked for one object, so the second child's lines are met at the top
    // level and passed over.
    ASSERT_EQ(model->objects.size(), 1u);
    const models::ModelObject& group = model->objects[0];
    // The child's loc replaces the group's; adding them would give (1, 2, 0).
    EXPECT_EQ(group.location, (base::Vec3{0, 2, 0}));
    EXPECT_EQ(group.vertices.size(), 3u);
    EXPECT_EQ(group.surfaces.size(), 1u);
}

TEST(ModelReader, WorldWithoutItsKidsLineReadsNoObjects)
{
    auto model = loadModelText("OBJECT world\nname \"scene\"\nkids 1\n"
                               "OBJECT poly\nnumvert 1\n1 2 3\nkids 0\n");
    // The count is expected on the line right after OBJECT world. The name line stands there
    // instead, and the later kids 1 does not make up for it.
    EXPECT_TRUE(model->objects.empty());
}

TEST(ModelReader, EveryWorldLineAddsItsObjects)
{
    auto model = loadModelText("OBJECT world\nkids 1\nOBJECT poly\nloc 1 0 0\nkids 0\n"
                               "MATERIAL m rgb 1 1 1 amb 0 0 0 emis 0 0 0 spec 0 0 0 shi 1 trans 0\n"
                               "OBJECT world\nkids 1\nOBJECT poly\nloc 2 0 0\nkids 0\n");
    ASSERT_EQ(model->objects.size(), 2u);
    EXPECT_EQ(model->objects[1].location.x, 2.0f);
    EXPECT_EQ(model->materials.size(), 1u);
}

// Each case checks four values from different places on the line: the first number, one near the
// end, and the last two. Together they show how far along the line the reading got.
struct MaterialCase {
    const char* name;
    const char* line;
    float diffuseRed;
    float specularBlue;
    int32_t shininess;
    float transparency;
};

class MaterialLine : public ::testing::TestWithParam<MaterialCase> {};

TEST_P(MaterialLine, TakesValuesByPosition)
{
    const MaterialCase& c = GetParam();
    // The line is the whole file: neither the AC3Db header nor a world is needed for a material to
    // be read. Even a line with unreadable or missing numbers makes one material.
    auto model = loadModelText(std::string(c.line) + "\n");
    ASSERT_EQ(model->materials.size(), 1u);
    const models::ModelMaterial& m = model->materials[0];
    EXPECT_EQ(m.diffuse[0], c.diffuseRed);
    EXPECT_EQ(m.specular[2], c.specularBlue);
    EXPECT_EQ(m.shininess, c.shininess);
    EXPECT_EQ(m.transparency, c.transparency);
}

INSTANTIATE_TEST_SUITE_P(
    ModelReader, MaterialLine,
    ::testing::Values(
        MaterialCase{"plain", "MATERIAL \"m\" rgb 0.5 0 0 amb 0 0 0 emis 0 0 0 spec 0 0 0.25 shi 7 trans 0.75",
                     0.5f, 0.25f, 7, 0.75f},
        // The words are not looked at, only their places.
        MaterialCase{"otherWords", "MATERIAL m a 0.5 0 0 b 0 0 0 c 0 0 0 d 0 0 0.25 e 7 f 0.75", 0.5f, 0.25f, 7,
                     0.75f},
        // A blank inside the name shifts every token: the red value meets a word.
        MaterialCase{"nameWithBlank",
                     "MATERIAL \"dark red\" rgb 0.5 0 0 amb 0 0 0 emis 0 0 0 spec 0 0 0.25 shi 7 trans 0.75", 0, 0,
                     0, 0},
        // The shininess is an integer: 12 is read, ".5" is taken as the next
        // word, and the transparency read then meets "trans".
        MaterialCase{"fractionalShininess",
                     "MATERIAL \"m\" rgb 0.5 0 0 amb 0 0 0 emis 0 0 0 spec 0 0 0.25 shi 12.5 trans 0.3", 0.5f, 0.25f,
                     12, 0},
        // One unreadable value: it and every later value on the line stay 0.
        MaterialCase{"unreadableValue",
                     "MATERIAL \"m\" rgb 0.5 x 0 amb 0 0 0 emis 0 0 0 spec 0 0 0.25 shi 7 trans 0.75", 0.5f, 0, 0, 0},
        MaterialCase{"shortLine", "MATERIAL \"m\" rgb 0.5", 0.5f, 0, 0, 0}),
    caseName);

struct TextureCase {
    const char* name;
    const char* line;
    const char* textureFile;
};

class TextureLine : public ::testing::TestWithParam<TextureCase> {};

TEST_P(TextureLine, NameLiesBetweenTheOuterQuotes)
{
    const TextureCase& c = GetParam();
    auto model = loadModelText(oneObject(std::string(c.line) + "\n"));
    ASSERT_EQ(model->objects.size(), 1u);
    EXPECT_EQ(model->objects[0].textureFile, c.textureFile);
    EXPECT_EQ(model->objects[0].texture, 0u);
}

// The name runs from the first quote to the last, so in innerQuotes the x after the last one is
// dropped. With one quote it runs to the end of the line; with none the whole line is taken,
// keyword included. The keyword is matched by its start, so textures counts too.
INSTANTIATE_TEST_SUITE_P(
    ModelReader, TextureLine,
    ::testing::Values(TextureCase{"quoted", "texture \"wood.tga\"", "wood.tga"},
                      TextureCase{"unquoted", "texture wood.tga", "texture wood.tga"},
                      TextureCase{"empty", "texture \"\"", ""},
                      TextureCase{"blankInside", "texture \"old wood.tga\"", "old wood.tga"},
                      TextureCase{"innerQuotes", "texture \"a\"b\".tga\" x", "a\"b\".tga"},
                      TextureCase{"loneQuote", "texture \"wood.tga", "wood.tga"},
                      TextureCase{"prefixedKeyword", "textures \"wood.tga\"", "wood.tga"}),
    caseName);

// The whole model as one comparable text.
std::string describe(const models::Model& model)
{
    // The text includes what load works out, not just what it reads: vertex links, normals and
    // extent. Floats print with the stream's six significant digits, so smaller differences do not
    // show, and the texture number is left out.
    std::ostringstream out;
    for (const models::ModelMaterial& m : model.materials) {
        for (const float* c : {m.diffuse, m.ambient, m.emission, m.specular}) out << c[0] << ' ' << c[1] << ' ' << c[2] << ' ';
        out << m.shininess << ' ' << m.transparency << '\n';
    }
    for (const models::ModelObject& o : model.objects) {
        out << "object [" << o.textureFile << "] " << o.location.x << ' ' << o.location.y << ' ' << o.location.z << '\n';
        for (const models::ModelVertex& v : o.vertices) {
            out << v.position.x << ' ' << v.position.y << ' ' << v.position.z << " :";
            for (int32_t s : v.surfaceIndices) out << ' ' << s;
            out << '\n';
        }
        for (const models::ModelSurface& s : o.surfaces) {
            out << "surface " << s.materialIndex << ' ' << s.normal.x << ' ' << s.normal.y << ' ' << s.normal.z << '\n';
            for (const models::SurfaceRef& r : s.refs)
                out << r.vertexIndex << ' ' << r.u << ' ' << r.v << ' ' << r.normal.x << ' ' << r.normal.y << ' '
                    << r.normal.z << '\n';
        }
    }
    out << "extent " << model.extent.x << ' ' << model.extent.y << ' ' << model.extent.z << '\n';
    return out.str();
}

std::string withCrLf(const std::string& text)
{
    std::string out;
    for (char ch : text) {
        if (ch == '\n') out += '\r';
        out += ch;
    }
    return out;
}

TEST(ModelReader, CrLfLinesReadAsLfLines)
{
    auto lf = loadModelText(twoMaterialsOneQuad);
    auto crlf = loadModelText(withCrLf(twoMaterialsOneQuad));
    EXPECT_EQ(describe(*crlf), describe(*lf));
    ASSERT_EQ(crlf->objects.size(), 1u);
    EXPECT_EQ(crlf->objects[0].textureFile, "plate.tga");
    EXPECT_EQ(crlf->objects[0].surfaces.size(), 1u);

    // Both ends of line matter where a line is taken whole.
    const std::string twoObjects = "OBJECT world\nkids 2\nOBJECT poly\ntexture wood.tga\nkids 0\n"
                                   "OBJECT poly\nloc 1 2 3\nkids 0\n";
    // Were the CR kept, kids 0 would no longer match exactly and the two objects would run into
    // one, and the unquoted texture name, which is the whole line, would end in a CR.
    auto pair = loadModelText(withCrLf(twoObjects));
    EXPECT_EQ(describe(*pair), describe(*loadModelText(twoObjects)));
    ASSERT_EQ(pair->objects.size(), 2u);
    EXPECT_EQ(pair->objects[0].textureFile, "texture wood.tga");
    EXPECT_EQ(pair->objects[1].location, (base::Vec3{1, 2, 3}));
}

TEST(ModelReader, CarriageReturnInsideALineStays)
{
    // Only a CR right before the LF belongs to the line end.
    auto model = loadModelText(oneObject("texture wood.tga\r\r\n"));
    ASSERT_EQ(model->objects.size(), 1u);
    // Of the two CRs before the LF one is removed; the other stays part of the line and, without
    // quotes, of the name.
    EXPECT_EQ(model->objects[0].textureFile, "texture wood.tga\r");
}

TEST(ModelReader, CountsAreHonouredAtTheEndOfTheFile)
{
    auto model = loadModelText("OBJECT world\nkids 3\nOBJECT poly\nloc 1 0 0\n"
                               "numvert 3\n4 5 6\n7 8 9\nnumsurf 2\nSURF 0x10\nmat 1\nrefs 3\n2 0.5 0.25");
    // numvert 3 takes three lines whatever they hold, so numsurf 2 is used up as a vertex. The
    // lines after it then belong to no surface block and are passed over, and the second and third
    // objects are made empty once the text has run out.
    ASSERT_EQ(model->objects.size(), 3u);
    const models::ModelObject& cut = model->objects[0];
    EXPECT_EQ(cut.location.x, 1.0f);
    // "numsurf 2" stands where the third vertex should: it reads as (0, 0, 0).
    ASSERT_EQ(cut.vertices.size(), 3u);
    EXPECT_EQ(cut.vertices[1].position, (base::Vec3{7, 8, 9}));
    EXPECT_EQ(cut.vertices[2].position, (base::Vec3{}));
    EXPECT_TRUE(cut.surfaces.empty());
    EXPECT_TRUE(model->objects[1].vertices.empty());
    EXPECT_TRUE(model->objects[2].surfaces.empty());

    // Here the text ends inside the first surface, in a line without an LF. That line is still
    // read as a corner; the two corners still owed become zeros, and the second surface is made
    // with material 0 and no corners.
    auto surfaces = loadModelText("OBJECT world\nkids 1\nOBJECT poly\nnumsurf 2\nSURF 0x10\nmat 1\nrefs 3\n"
                                  "2 0.5 0.25");
    ASSERT_EQ(surfaces->objects.size(), 1u);
    const models::ModelObject& object = surfaces->objects[0];
    ASSERT_EQ(object.surfaces.size(), 2u);
    const models::ModelSurface& first = object.surfaces[0];
    EXPECT_EQ(first.materialIndex, 1);
    ASSERT_EQ(first.refs.size(), 3u);
    EXPECT_EQ(first.refs[0].vertexIndex, 2);
    EXPECT_EQ(first.refs[0].u, 0.5f);
    EXPECT_EQ(first.refs[0].v, 0.25f);
    EXPECT_EQ(first.refs[2].vertexIndex, 0);
    EXPECT_EQ(first.refs[2].u, 0.0f);
    EXPECT_EQ(object.surfaces[1].materialIndex, 0);
    EXPECT_TRUE(object.surfaces[1].refs.empty());
}

TEST(ModelReader, HugeCountInACutFileStopsAfterABoundedRun)
{
    auto model = loadModelText("OBJECT world\nkids 2000000000\nOBJECT poly\n"
                               "numvert 2000000000\n1 2 3\n4 5 6\n");
    // Past the end of the file each list gets at most maxRecordsPastEnd further records. One
    // object was begun and two vertices were read, so the sizes are 1 and 2 plus that limit,
    // instead of the two billion the counts ask for.
    ASSERT_EQ(model->objects.size(), 1u + models::maxRecordsPastEnd);
    EXPECT_EQ(model->objects[0].vertices.size(), 2u + models::maxRecordsPastEnd);
    EXPECT_EQ(model->objects[0].vertices[1].position, (base::Vec3{4, 5, 6}));
}

TEST(ModelReader, SurfaceBlockAndCornerLines)
{
    auto model = loadModelText(oneObject("numvert 6\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n"
                                         "numsurf 2\nSURF 0x10\nmat 2\nrefs 3\n5 0.25 0.75 9 9\n1 0 0\n2 0 0\n"
                                         "SURF 0x10\nrefs 3\n0 0 0\n1 0 0\n3 0 0\n"));
    ASSERT_EQ(model->objects.size(), 1u);
    const auto& surfaces = model->objects[0].surfaces;
    ASSERT_EQ(surfaces.size(), 2u);
    EXPECT_EQ(surfaces[0].materialIndex, 2);
    ASSERT_EQ(surfaces[0].refs.size(), 3u);
    EXPECT_EQ(surfaces[0].refs[0].vertexIndex, 5);
    EXPECT_EQ(surfaces[0].refs[0].u, 0.25f);
    EXPECT_EQ(surfaces[0].refs[0].v, 0.75f);
    // Without a mat line the material is 0; the 2 of the surface before does not carry over.
    EXPECT_EQ(surfaces[1].materialIndex, 0);
    EXPECT_EQ(surfaces[1].refs.size(), 3u);
}

struct ValueCase {
    const char* name;
    const char* vertexLine;
    base::Vec3 position;
};

class VertexLine : public ::testing::TestWithParam<ValueCase> {};

TEST_P(VertexLine, UnreadableValuesStayZero)
{
    const ValueCase& c = GetParam();
    std::istringstream in(std::string(c.vertexLine) + "\nnext line\n");
    models::ModelVertex vertex = models::readVertex(in);
    EXPECT_EQ(vertex.position, c.position);
    EXPECT_TRUE(vertex.surfaceIndices.empty());
    // Exactly one line was taken.
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, "next line");
}

// Reading stops at the first bad value: in 1 y 3 the 3 is readable but stays 0. The value 1e99 is
// too large for a float and counts as bad, so it becomes 0, not the largest float. The keyword
// case is what a vertex count too high for its lines runs into, as in
// CountsAreHonouredAtTheEndOfTheFile.
INSTANTIATE_TEST_SUITE_P(ModelReader, VertexLine,
                         ::testing::Values(ValueCase{"three", "1 2 3", {1, 2, 3}},
                                           ValueCase{"two", "1 2", {1, 2, 0}},
                                           ValueCase{"extra", "1 2 3 4 5", {1, 2, 3}},
                                           ValueCase{"wordInMiddle", "1 y 3", {1, 0, 0}},
                                           ValueCase{"signsAndExponents", "-1.5 +2 3e2", {-1.5f, 2, 300}},
                                           ValueCase{"overflow", "1 1e99 3", {1, 0, 0}},
                                           ValueCase{"keyword", "numsurf 1", {}}),
                         caseName);

struct CountCase {
    const char* name;
    const char* numvertLine;
    size_t vertices;
};

class CountLine : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountLine, UnreadableCountIsZero)
{
    const CountCase& c = GetParam();
    auto model = loadModelText(oneObject(std::string(c.numvertLine) + "\n1 2 3\n"));
    ASSERT_EQ(model->objects.size(), 1u);
    EXPECT_EQ(model->objects[0].vertices.size(), c.vertices);
}

INSTANTIATE_TEST_SUITE_P(ModelReader, CountLine,
                         ::testing::Values(CountCase{"one", "numvert 1", 1}, CountCase{"word", "numvert many", 0},
                                           CountCase{"tooLarge", "numvert 99999999999", 0},
                                           CountCase{"negative", "numvert -4", 0},
                                           CountCase{"fraction", "numvert 1.9", 1}),
                         caseName);

// A decimal comma in the program's global locale must not change how numbers read.
struct CommaDecimals : std::numpunct<char> {
    // The point becomes the thousands mark and digits group by three, so a stream using this
    // locale would not read 0.5 as a half.
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST(ModelReader, NumbersReadInTheCLocaleWhateverTheGlobalLocale)
{
    // The new facet is owned by the locale it goes into and deleted with the last locale that
    // holds it. The global locale holds for the whole process, so the old one is kept to be put
    // back.
    std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
    // The stream must be made after the switch: it takes the global locale at its construction, so
    // one made earlier would never meet the decimal comma.
    std::istringstream in("0.5 1.25 1000\n");
    models::ModelVertex vertex = models::readVertex(in);
    std::locale::global(previous);
    EXPECT_EQ(vertex.position, (base::Vec3{0.5f, 1.25f, 1000.0f}));
}

TEST(ModelReader, CornerLineReadsIndexAndCoordinates)
{
    std::istringstream in("5 0.25 0.75 9 9\nx 0.5 0.5\n");
    models::SurfaceRef first = models::readSurfaceRef(in);
    EXPECT_EQ(first.vertexIndex, 5);
    EXPECT_EQ(first.u, 0.25f);
    EXPECT_EQ(first.v, 0.75f);
    EXPECT_EQ(first.normal, (base::Vec3{}));
    models::SurfaceRef second = models::readSurfaceRef(in);
    // The index x is unreadable, so the readable 0.5 values after it are not taken either.
    EXPECT_EQ(second.vertexIndex, 0);
    EXPECT_EQ(second.u, 0.0f);
    EXPECT_EQ(second.v, 0.0f);
}

TEST(ModelReader, SurfaceWithoutRefsLineRunsToTheEnd)
{
    // No look-ahead: the surface takes every line up to its refs line.
    std::istringstream in("SURF 0x10\nmat 3\nkids 0\nmat 4\nrefs 1\n7 0 0\nafter\n");
    models::ModelSurface surface = models::readSurface(in);
    // Both mat lines are read and the later one wins. The kids 0 between them ends nothing here,
    // since only the refs line closes the block; after its one corner the next line is left in the
    // stream.
    EXPECT_EQ(surface.materialIndex, 4);
    ASSERT_EQ(surface.refs.size(), 1u);
    EXPECT_EQ(surface.refs[0].vertexIndex, 7);
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, "after");
}

// The prefix may be null, so it is a plain pointer. There is no name field, so the cases go by
// number in the test output.
struct PathCase {
    const char* prefix;
    const char* file;
    const char* path;
};

class TexturePath : public ::testing::TestWithParam<PathCase> {};

TEST_P(TexturePath, JoinsPrefixAndName)
{
    const PathCase& c = GetParam();
    EXPECT_EQ(models::texturePath(c.prefix, c.file), c.path);
}

// A slash is put in only when the prefix does not already end in a slash or backslash. An empty or
// null prefix adds nothing, so the file name stands alone, while a prefix without a file name
// gives tex/.
INSTANTIATE_TEST_SUITE_P(ModelReader, TexturePath,
                         ::testing::Values(PathCase{"tex", "a.tga", "tex/a.tga"}, PathCase{"tex/", "a.tga", "tex/a.tga"},
                                           PathCase{"tex\\", "a.tga", "tex\\a.tga"}, PathCase{"", "a.tga", "a.tga"},
                                           PathCase{"", "", ""}, PathCase{"tex", "", "tex/"},
                                           PathCase{nullptr, "a.tga", "a.tga"}));

// Shows the missing-file box on standard error only: no display for a dialog.
class MissingModelFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
            const char* value = std::getenv(name);
            // The value is copied into a string before unsetenv, which may invalidate the pointer
            // from getenv. The flag keeps an unset variable apart from an empty one, so TearDown
            // does not create variables that were not there.
            saved_.push_back({name, value != nullptr, value != nullptr ? value : ""});
            unsetenv(name);
        }
        // The programs' own report, as the shell and the capture give it.
        scene::reportMissingFilesTo(missingFiles_);
    }
    void TearDown() override
    {
        // The reporting refers to missingFiles_, a member of this fixture, so it must be detached
        // before the fixture is destroyed.
        scene::stopReportingMissingFiles();
        for (const Saved& s : saved_)
            if (s.present) setenv(s.name, s.value.c_str(), 1);
    }

    scene::MissingFileRecord missingFiles_;

private:
    struct Saved {
        const char* name;
        bool present;
        std::string value;
    };
    std::vector<Saved> saved_;
};

TEST_F(MissingModelFile, ShowsTheNameAndAsksToQuit)
{
    const std::string missing = testTempPath("no_such_model.dat");
    models::Model model;
    ::testing::internal::CaptureStderr();
    model.load(missing.c_str(), "");
    const std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("File not found:\n" + missing), std::string::npos) << shown;
    EXPECT_TRUE(missingFiles_.fileMissing);
    EXPECT_TRUE(model.materials.empty());
    EXPECT_TRUE(model.objects.empty());
    EXPECT_EQ(model.extent, (base::Vec3{}));

    // A folder where the file should be is no model file either; it is
    // named as what it is.
    const std::string folder = testTempPath("model_folder.dat");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    // Cleared by hand: the first load has set it, and the check below would otherwise pass without
    // a second report.
    missingFiles_.fileMissing = false;
    models::Model fromFolder;
    ::testing::internal::CaptureStderr();
    fromFolder.load(folder.c_str(), "");
    const std::string shownForFolder = ::testing::internal::GetCapturedStderr();
    std::filesystem::remove(folder);
    EXPECT_NE(shownForFolder.find("Folder, not a file:\n" + folder), std::string::npos) << shownForFolder;
    EXPECT_TRUE(missingFiles_.fileMissing);
    EXPECT_TRUE(fromFolder.objects.empty());

    // The next model still loads, and the record stays marked.
    auto next = loadModelText(twoMaterialsOneQuad);
    EXPECT_EQ(next->objects.size(), 1u);
    EXPECT_TRUE(missingFiles_.fileMissing);
}

// A name that stands for no model text is reported as a missing file is,
// each with what it is, and the program asked to end.
TEST_F(MissingModelFile, AFileThatIsNoModelTextIsNamedAndAsksToQuit)
{
    const std::string empty = testTempPath("empty_model.dat");
    std::FILE* f = std::fopen(empty.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    const std::string huge = testTempPath("huge_model.dat");
    std::FILE* h = std::fopen(huge.c_str(), "wb");
    ASSERT_NE(h, nullptr);
    std::fclose(h);
    // 16 MiB is 16777216 bytes; one more is the smallest size over the limit. Growing the file
    // this way needs no buffer of that size.
    std::filesystem::resize_file(huge, (uint64_t{16} << 20) + 1);
    std::vector<std::pair<std::string, std::string>> cases = {
        {empty, "Empty file:\n"},
        {huge, "File too large (over 16 MiB):\n"},
    };
#ifndef _WIN32
    const std::string endless = testTempPath("endless_model.dat");
    // /dev/zero never reaches an end, so reading it to the end would hang. Its size is given as 0,
    // yet the expected message is not the one for an empty file, so its kind has to be noticed
    // first.
    std::filesystem::create_symlink("/dev/zero", endless);
    cases.push_back({endless, "Not a regular file:\n"});
#endif
    for (const auto& [path, what] : cases) {
        SCOPED_TRACE(path);
        missingFiles_.fileMissing = false;
        models::Model model;
        ::testing::internal::CaptureStderr();
        model.load(path.c_str(), "");
        const std::string shown = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(shown.find(what + path), std::string::npos) << shown;
        EXPECT_TRUE(missingFiles_.fileMissing);
        EXPECT_TRUE(model.objects.empty());
        // For the symbolic link this removes the link itself, not what it points to.
        std::filesystem::remove(path);
    }
}

TEST_F(MissingModelFile, PresentFileLeavesQuitAlone)
{
    auto model = loadModelText(twoMaterialsOneQuad);
    EXPECT_EQ(model->objects.size(), 1u);
    // The text names plate.tga, which is not there; a texture that cannot be found leaves the mark
    // alone.
    EXPECT_FALSE(missingFiles_.fileMissing);
}

}  // namespace
