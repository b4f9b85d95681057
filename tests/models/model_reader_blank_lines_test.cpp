// Blank lines in a model file are no records: a vertex or a corner is read
// from the next line that holds anything but white space, so a count line
// followed by megabytes of blank lines costs no more than the bounded run of
// zero records a cut-off file gets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "model_files.h"
#include "models/model.h"
#include "models/model_reader.h"

namespace {

// A model file of the given text in a folder of the test's own under
// $TMPDIR; both are removed afterwards.
class ModelFile {
public:
    explicit ModelFile(const std::string& text)
    {
        const char* tmp = std::getenv("TMPDIR");
        folder_ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/model_blank_lines_XXXXXX";
        if (mkdtemp(folder_.data()) == nullptr) {
            folder_.clear();
            return;
        }
        path_ = folder_ + "/model.ac";
        if (std::FILE* out = std::fopen(path_.c_str(), "wb")) {
            std::fwrite(text.data(), 1, text.size(), out);
            std::fclose(out);
        }
    }
    ~ModelFile()
    {
        if (folder_.empty()) return;
        std::remove(path_.c_str());
        rmdir(folder_.c_str());
    }
    ModelFile(const ModelFile&) = delete;
    ModelFile& operator=(const ModelFile&) = delete;

    bool ok() const { return !folder_.empty(); }
    const char* path() const { return path_.c_str(); }

private:
    std::string folder_, path_;
};

struct BlankCase {
    const char* name;
    const char* blank;   // one blank line, its LF included
};

class BlankLines : public ::testing::TestWithParam<BlankCase> {};

struct FloodCase {
    const char* name;
    const char* head;   // lines up to and including the count line
};

class CountThenBlankLines : public ::testing::TestWithParam<FloodCase> {};

}  // namespace

TEST_P(BlankLines, BetweenVertexAndCornerLinesAreSkipped)
{
    const std::string b = GetParam().blank;
    ModelFile file("AC3Db\nOBJECT world\nkids 1\nOBJECT poly\nnumvert 3\n" + b + "1 2 3\n" + b + b + "4 5 6\n7 8 9\n" +
                   "numsurf 1\nSURF 0x10\nrefs 3\n" + b + "2 0.5 0.25\n" + b + "1 0 1\n" + b + b + "0 1 0\nkids 0\n");
    ASSERT_TRUE(file.ok());
    TestModel model;
    models::readModelFile(model, file.path());
    ASSERT_EQ(model.objects.size(), 1u);
    const models::ModelObject& object = model.objects[0];
    ASSERT_EQ(object.vertices.size(), 3u);
    EXPECT_EQ(object.vertices[0].position, (base::Vec3{1, 2, 3}));
    EXPECT_EQ(object.vertices[1].position, (base::Vec3{4, 5, 6}));
    EXPECT_EQ(object.vertices[2].position, (base::Vec3{7, 8, 9}));
    ASSERT_EQ(object.surfaces.size(), 1u);
    const auto& refs = object.surfaces[0].refs;
    ASSERT_EQ(refs.size(), 3u);
    EXPECT_EQ(refs[0].vertexIndex, 2);
    EXPECT_EQ(refs[0].u, 0.5f);
    EXPECT_EQ(refs[0].v, 0.25f);
    EXPECT_EQ(refs[1].vertexIndex, 1);
    EXPECT_EQ(refs[2].vertexIndex, 0);
    EXPECT_EQ(refs[2].v, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(ModelReader, BlankLines,
                         ::testing::Values(BlankCase{"empty", "\n"}, BlankCase{"spaces", "   \n"},
                                           BlankCase{"tabsAndSpaces", "\t \t\n"}, BlankCase{"crLf", "\r\n"},
                                           BlankCase{"spacesCrLf", "  \r\n"}),
                         [](const ::testing::TestParamInfo<BlankCase>& shown) { return std::string(shown.param.name); });

TEST_P(CountThenBlankLines, MakeNoMoreThanTheRunOfACutFile)
{
    // 300 000 blank lines, 300 kB: once a record each, they made 300 000
    // vertices or corners (about 12 MB and more for the vertex lists).
    std::string text = std::string("AC3Db\nOBJECT world\nkids 1\nOBJECT poly\n") + GetParam().head;
    text.append(300000, '\n');
    ModelFile file(text);
    ASSERT_TRUE(file.ok());
    TestModel model;
    models::readModelFile(model, file.path());
    ASSERT_EQ(model.objects.size(), 1u);
    const models::ModelObject& object = model.objects[0];
    size_t corners = 0;
    for (const models::ModelSurface& surface : object.surfaces) corners += surface.refs.size();
    EXPECT_LE(object.vertices.size(), size_t(models::maxRecordsPastEnd) + 1);
    EXPECT_LE(object.surfaces.size(), size_t(models::maxRecordsPastEnd) + 1);
    EXPECT_LE(corners, size_t(models::maxRecordsPastEnd) + 1);
}

INSTANTIATE_TEST_SUITE_P(ModelReader, CountThenBlankLines,
                         ::testing::Values(FloodCase{"vertices", "numvert 2000000000\n"},
                                           FloodCase{"corners", "numvert 1\n0 0 0\nnumsurf 1\nSURF 0x10\nrefs 2000000000\n"},
                                           FloodCase{"surfaces", "numsurf 2000000000\n"}),
                         [](const ::testing::TestParamInfo<FloodCase>& shown) { return std::string(shown.param.name); });
