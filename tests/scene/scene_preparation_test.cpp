#include "scene/scene_preparation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_engine.h"
#include "base/gl.h"
#include "scene/demo_scene.h"
#include "textures/procedural_textures.h"
#include "base/gl_defaults.h"
#include "base/program_records.h"
#include "tests/support/gl_test_context.h"
#include "timeline/linux/glyph_lists.h"
#include "models/trace_tables.h"

// Start-up's GL-free work done ahead on worker threads, all at once, must
// give what the same steps give one after the other on the main thread, and
// the scene built from it the same GL names in the same order. The tests run
// in the build folder, which holds data/.

namespace {

std::vector<uint32_t> texels(const textures::Texture& texture, int level = 0)
{
    GLint width = 0, height = 0;
    glBindTexture(GL_TEXTURE_2D, texture.name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
    std::vector<uint32_t> out(static_cast<size_t>(width) * static_cast<size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

std::vector<uint32_t> pixelsOf(const base::RgbaImage& image, int32_t firstRow, int32_t rows)
{
    const uint32_t* begin = image.pixels + static_cast<ptrdiff_t>(firstRow) * image.columns;
    return {begin, begin + static_cast<ptrdiff_t>(rows) * image.columns};
}

class ScenePreparationTest : public SceneGlTest {};

TEST_F(ScenePreparationTest, WorkersGiveWhatTheStepsGiveOneByOne)
{
    scene::ScenePreparation preparation;
    scene::PreparedScene& prepared = preparation.result();

    // The sky, against the faces generated and uploaded on this thread.
    textures::Texture faces[6];
    textures::generateSkyFaces(faces);
    ASSERT_NE(prepared.skyFaces.pixels, nullptr);
    for (int f = 0; f < 6; ++f) EXPECT_EQ(texels(faces[f]), pixelsOf(prepared.skyFaces, 256 * f, 256)) << "face " << f;

    // The board, against the painting from the board's own tables.
    models::BoardModel board;
    base::RgbaImage painted = base::makeOwnedImage(1024, 1024);
    textures::paintBoardImage(painted, board.padPoints, board.tracePoints, board.traceLinks);
    ASSERT_NE(prepared.boardImage.pixels, nullptr);
    EXPECT_EQ(pixelsOf(prepared.boardImage, 0, 1024), pixelsOf(painted, 0, 1024));
    base::releaseImage(painted);

    // The model files, against the reader on this thread.
    const std::pair<const char*, const models::ModelFileContent*> files[] = {{"data/data2.dat", &prepared.board},
                                                                     {"data/data1.dat", &prepared.model1},
                                                                     {"data/data3.dat", &prepared.model3},
                                                                     {"data/data5.dat", &prepared.model5},
                                                                     {"data/data4.dat", &prepared.model4}};
    for (const auto& [name, content] : files) {
        SCOPED_TRACE(name);
        models::Model direct;
        direct.load(name, "");
        EXPECT_TRUE(content->opened);
        EXPECT_EQ(content->fileName, name);
        ASSERT_EQ(content->objects.size(), direct.objects.size());
        ASSERT_EQ(content->textures.size(), direct.objects.size());
        EXPECT_EQ(content->materials.size(), direct.materials.size());
        for (size_t i = 0; i < direct.objects.size(); ++i) {
            const models::ModelObject& a = content->objects[i];
            const models::ModelObject& b = direct.objects[i];
            EXPECT_EQ(a.textureFile, b.textureFile);
            ASSERT_EQ(a.surfaces.size(), b.surfaces.size());
            ASSERT_EQ(a.vertices.size(), b.vertices.size());
            for (size_t v = 0; v < a.vertices.size(); ++v) ASSERT_EQ(a.vertices[v].position, b.vertices[v].position);
            for (size_t s = 0; s < a.surfaces.size(); ++s) {
                ASSERT_EQ(a.surfaces[s].refs.size(), b.surfaces[s].refs.size());
                for (size_t r = 0; r < a.surfaces[s].refs.size(); ++r)
                    ASSERT_EQ(a.surfaces[s].refs[r].normal, b.surfaces[s].refs[r].normal);
            }
        }
    }

    // The glyphs, against the font's meshes built here.
    auto glyphs = std::make_unique<timeline::OutlineGlyphs>();
    timeline::buildOutlineGlyphs(*glyphs, timeline::findLetterFontFile());
    ASSERT_TRUE(prepared.glyphs && prepared.glyphs->found) << "a sans face is installed";
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(prepared.glyphs->metrics[code].gmfCellIncX, glyphs->metrics[code].gmfCellIncX);
        const timeline::GlyphMesh& a = prepared.glyphs->meshes[code];
        const timeline::GlyphMesh& b = glyphs->meshes[code];
        ASSERT_EQ(a.capTriangles.size(), b.capTriangles.size());
        ASSERT_EQ(a.walls.size(), b.walls.size());
        for (size_t i = 0; i < a.capTriangles.size(); ++i) {
            ASSERT_EQ(a.capTriangles[i].x, b.capTriangles[i].x);
            ASSERT_EQ(a.capTriangles[i].y, b.capTriangles[i].y);
        }
    }

    // The soundtrack, opened as the engine opens it: a tracker module.
    EXPECT_EQ(prepared.music.stream, nullptr);
    ASSERT_NE(prepared.music.module, nullptr);
    EXPECT_EQ(prepared.music.module->rate(), 44100u);
    EXPECT_NE(prepared.music.module->lengthFrames(), audio::unknownLength) << "scanned for its length";
}

TEST_F(ScenePreparationTest, SceneGetsItsNamesInStartUpOrder)
{
    // Prepared ahead, as the program does while its window opens.
    scene::ScenePreparation preparation;
    auto scene = std::make_unique<scene::DemoScene>(std::move(preparation));
    scene->music.channel = 0;
    EXPECT_FALSE(missingFiles_.fileMissing);

    // The holders in declaration order, then the pictures of model1's arms,
    // then those of model4's sparks.
    std::vector<uint32_t> names;
    for (const textures::Texture& t : scene->skyFaces) names.push_back(t.name);
    names.push_back(scene->board.boardTexture.name);
    names.push_back(scene->sphereMap.name);
    names.push_back(scene->logo.name);
    names.push_back(scene->logoTitled.name);
    for (const textures::Texture& t : scene->screenCopies) names.push_back(t.name);
    const size_t holders = names.size();
    for (const models::ModelObject& o : scene->model1.objects)
        if (o.textureFile == "arm.tga") names.push_back(o.texture);
    const size_t arms = names.size() - holders;
    for (const models::ModelObject& o : scene->model4.objects)
        if (o.textureFile == "starburst2.png.tga") names.push_back(o.texture);
    EXPECT_GT(arms, 0u);
    EXPECT_GT(names.size(), holders + arms);
    for (size_t i = 1; i < names.size(); ++i) EXPECT_GT(names[i], names[i - 1]) << i;

    // The uploads hold what the steps on this thread make.
    textures::Texture faces[6];
    textures::generateSkyFaces(faces);
    for (int f = 0; f < 6; ++f) EXPECT_EQ(texels(scene->skyFaces[f]), texels(faces[f])) << "face " << f;
    models::BoardModel board;
    board.generateBoardTexture();
    for (int level : {0, 1, 5, 10}) EXPECT_EQ(texels(scene->board.boardTexture, level), texels(board.boardTexture, level)) << level;

    // One list per code, made from the glyphs: a glyph's list moves by its advance.
    ASSERT_NE(scene->font.listBase, 0u);
    for (unsigned char code : {'A', 'g', '!', ' '}) {
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glCallList(scene->font.listBase + code);
        GLfloat m[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        glPopMatrix();
        EXPECT_FLOAT_EQ(m[12], scene->font.metrics[code].gmfCellIncX) << code;
        EXPECT_GT(m[12], 0.0f) << code;
    }
}

// A scratch folder of its own under TMPDIR, removed with everything in it;
// the working directory moves there for the test and back.
class InFolderWithoutModel3 : public ScenePreparationTest {
protected:
    void SetUp() override
    {
        ScenePreparationTest::SetUp();
        if (HasFatalFailure()) return;
        namespace fs = std::filesystem;
        home_ = fs::current_path();
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/invite-scene-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        folder_ = name.data();
        fs::copy(home_ / "data", folder_ / "data");
        fs::remove(folder_ / "data" / "data3.dat");
        fs::current_path(folder_);
    }
    void TearDown() override
    {
        namespace fs = std::filesystem;
        if (!home_.empty()) fs::current_path(home_);
        if (!folder_.empty()) fs::remove_all(folder_);
        ScenePreparationTest::TearDown();
    }

    std::filesystem::path home_;
    std::filesystem::path folder_;
};

TEST_F(InFolderWithoutModel3, MissingModelIsReportedAtItsStepAndTheRestStillLoads)
{
    // The workers read what they can and show nothing: the message comes
    // when the scene takes their work, at model3's step.
    ::testing::internal::CaptureStderr();
    scene::ScenePreparation preparation;
    EXPECT_FALSE(preparation.result().model3.opened);
    std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown.find("File not found"), std::string::npos) << shown;
    EXPECT_FALSE(missingFiles_.fileMissing);

    ::testing::internal::CaptureStderr();
    auto scene = std::make_unique<scene::DemoScene>(std::move(preparation));
    shown = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("File not found:\ndata/data3.dat"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("data1.dat"), std::string::npos) << shown;
    EXPECT_TRUE(missingFiles_.fileMissing);
    EXPECT_TRUE(scene->model3.objects.empty());
    EXPECT_FALSE(scene->model5.objects.empty());
    EXPECT_FALSE(scene->model4.objects.empty());
    EXPECT_NE(scene->music.channel, 0u) << "the music still starts";
    scene->music.channel = 0;
}

}  // namespace
