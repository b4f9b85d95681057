#include "scene/demo_scene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "audio/audio_engine.h"
#include "base/gl.h"
#include "platform/clock.h"
#include "platform/app.h"
#include "shell/demo_show.h"
#include "shell/frame_clock.h"
#include "base/gl_defaults.h"
#include "base/program_records.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/temp_dir.h"

// The scene built from the data files beside the program, as start-up builds
// it (the tests run in the build folder, which holds data/).
class DemoSceneTest : public SceneGlTest {};

TEST_F(DemoSceneTest, BuildsEveryMemberAndStartsTheMusic)
{
    auto scene = std::make_unique<scene::DemoScene>();
    EXPECT_FALSE(missingFiles_.fileMissing) << "every data file is there";

    // 6 + 1 + 3 + 12 holder names, all distinct.
    std::set<uint32_t> names;
    for (const textures::Texture& t : scene->skyFaces) names.insert(t.name);
    names.insert(scene->board.boardTexture.name);
    names.insert(scene->sphereMap.name);
    names.insert(scene->logo.name);
    names.insert(scene->logoTitled.name);
    for (const textures::Texture& t : scene->screenCopies) names.insert(t.name);
    names.erase(0u);
    EXPECT_EQ(names.size(), 22u);

    for (const textures::Texture& face : scene->skyFaces) {
        EXPECT_EQ(face.width, 256);
        glBindTexture(GL_TEXTURE_2D, face.name);
        GLint wrap = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
        EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
    }
    EXPECT_EQ(scene->board.boardTexture.width, 1024);
    EXPECT_EQ(scene->logo.width, 512);
    EXPECT_EQ(scene->logo.height, 256);
    EXPECT_EQ(scene->logoTitled.width, 512);
    EXPECT_EQ(scene->sphereMap.width, 256);
    EXPECT_EQ(scene->sphereMap.height, 256);
    for (const textures::Texture& copy : scene->screenCopies) EXPECT_EQ(copy.width, 0) << "storage comes with the first effect";

    // The built-in pictures sit on the objects that name them, with no file.
    int arms = 0, sparks = 0;
    for (const models::ModelObject& o : scene->model1.objects) {
        if (o.textureFile == "arm.tga") {
            ++arms;
            EXPECT_NE(o.texture, 0u);
            EXPECT_TRUE(glIsTexture(o.texture));
        }
    }
    for (const models::ModelObject& o : scene->model4.objects) {
        if (o.textureFile == "starburst2.png.tga") {
            ++sparks;
            EXPECT_NE(o.texture, 0u);
        }
    }
    EXPECT_GT(arms, 0);
    EXPECT_GT(sparks, 0);
    for (models::Model* m : {static_cast<models::Model*>(&scene->board), &scene->model1, &scene->model3, &scene->model5, &scene->model4}) {
        EXPECT_FALSE(m->objects.empty());
        EXPECT_GT(m->extent.y, 0.0f);
    }
    EXPECT_EQ(scene->board.tracePaths.rows, 8);
    EXPECT_EQ(scene->font.listBase == 0, false) << "a sans face is installed";

    // The soundtrack plays (the dummy device runs in real time) and its
    // position is the demo's clock.
    ASSERT_NE(scene->music.channel, 0u);
    EXPECT_TRUE(audio::engine().isPlaying(scene->music.channel));
    platform::sleepMs(300);
    base::FrameClock clock;
    clock.timeMs = -5;
    scene->music.syncClock(clock);
    EXPECT_GE(clock.timeMs, 150) << "the position follows the device, which plays in real time";
    EXPECT_LT(clock.timeMs, 3000);

    // Destruction frees the engine before the members go, without a farewell.
    scene.reset();
    EXPECT_FALSE(audio::engine().isInitialised());
}

// The shell's farewell on the scene's music: begun, then looked at until the
// sound says it is over, never waiting inside a call; then released.
TEST_F(DemoSceneTest, FarewellIsLookedAtUntilTheSoundSaysItIsOver)
{
    shell::DemoShow show(scene::ScenePreparation{}, base::Viewport{0, 0, 512, 256});
    ASSERT_NE(show.scene(), nullptr);
    ASSERT_NE(show.scene()->music.channel, 0u);
    platform::sleepMs(100);
    uint32_t t0 = platform::timeMs();
    show.beginFarewell();
    EXPECT_LT(platform::timeMs() - t0, 450u) << "beginning the farewell does not wait for it";
    int looks = 0;
    while (!show.farewellOver()) {
        ++looks;
        platform::sleepMs(1);
    }
    uint32_t took = platform::timeMs() - t0;
    EXPECT_GT(looks, 1);
    EXPECT_GE(took, 450u) << "the pitch slide and fade take half a second";
    EXPECT_TRUE(audio::engine().isInitialised()) << "the engine stays until the release";
    show.release();
    EXPECT_FALSE(audio::engine().isInitialised());
    EXPECT_EQ(show.scene(), nullptr);
}

namespace {

// What a model holds, to compare one load with another.
struct ModelShape {
    size_t materials = 0;
    std::vector<std::string> textureFiles;
    std::vector<size_t> vertices;
    std::vector<size_t> surfaces;
    std::vector<float> coordinates;   // every object's location and vertex positions
    base::Vec3 extent;
    bool operator==(const ModelShape&) const = default;
};

ModelShape shapeOf(const models::Model& m)
{
    ModelShape s;
    s.materials = m.materials.size();
    for (const models::ModelObject& o : m.objects) {
        s.textureFiles.push_back(o.textureFile);
        s.vertices.push_back(o.vertices.size());
        s.surfaces.push_back(o.surfaces.size());
        s.coordinates.insert(s.coordinates.end(), {o.location.x, o.location.y, o.location.z});
        for (const models::ModelVertex& v : o.vertices) s.coordinates.insert(s.coordinates.end(), {v.position.x, v.position.y, v.position.z});
    }
    s.extent = m.extent;
    return s;
}

ModelShape shapeOfFile(const char* name)
{
    models::Model m;
    m.load((std::string(INVITE_BINARY_DIR "/data/") + name).c_str(), "");
    return shapeOf(m);
}

// Runs in a folder of its own while it lives, then goes back.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder() { std::filesystem::current_path(previous_); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path previous_;
};

}  // namespace

// Without data/data3.dat the reader says so and asks the program to end,
// and start-up goes on: the other models, the pictures and the music are
// all there for the one frame drawn before the loop ends.
TEST_F(DemoSceneTest, WithoutModel3sFileTheRestIsWholeAndTheMusicPlays)
{
    const std::filesystem::path stage = testTempPath("without_model3");
    std::filesystem::create_directories(stage / "data");
    for (const char* name : {"data1.dat", "data2.dat", "data4.dat", "data5.dat", "data6.dat"})
        std::filesystem::copy_file(std::filesystem::path(INVITE_BINARY_DIR "/data") / name, stage / "data" / name);

    std::unique_ptr<scene::DemoScene> scene;
    ::testing::internal::CaptureStderr();
    {
        WorkingFolder folder(stage);
        scene = std::make_unique<scene::DemoScene>();
    }
    const std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("File not found:\ndata/data3.dat"), std::string::npos) << shown;
    EXPECT_TRUE(missingFiles_.fileMissing);

    EXPECT_TRUE(scene->model3.objects.empty());
    EXPECT_EQ(scene->model3.extent, (base::Vec3{}));
    struct Loaded {
        const char* name;
        const models::Model& model;
        const char* file;
    };
    const Loaded loaded[] = {
        {"board", scene->board, "data2.dat"},
        {"model1", scene->model1, "data1.dat"},
        {"model5", scene->model5, "data5.dat"},
        {"model4", scene->model4, "data4.dat"},
    };
    for (const Loaded& l : loaded) {
        EXPECT_FALSE(l.model.objects.empty()) << l.name;
        EXPECT_TRUE(shapeOf(l.model) == shapeOfFile(l.file)) << l.name << " is not what " << l.file << " holds";
    }
    int sparks = 0;
    for (const models::ModelObject& o : scene->model4.objects)
        if (o.textureFile == "starburst2.png.tga") sparks += o.texture != 0 && glIsTexture(o.texture) ? 1 : 0;
    EXPECT_GT(sparks, 0) << "model4's objects carry the starburst picture";
    EXPECT_EQ(scene->board.boardTexture.width, 1024);
    EXPECT_EQ(scene->sphereMap.width, 256);
    EXPECT_EQ(scene->logo.width, 512);
    EXPECT_EQ(scene->logoTitled.width, 512);

    ASSERT_NE(scene->music.channel, 0u) << "the music is started";
    EXPECT_TRUE(audio::engine().isPlaying(scene->music.channel));
    platform::sleepMs(300);
    base::FrameClock clock;
    clock.timeMs = -5;
    scene->music.syncClock(clock);
    EXPECT_GE(clock.timeMs, 150) << "the music plays";
    scene.reset();
}

TEST_F(DemoSceneTest, FirstFrameDrawsTheOverlayOnly)
{
    scene::DemoScene scene;
    scene.music.channel = 0;   // the frame clock's time is the demo time
    scene::drawLoopFrame(scene, 512, 256, 2000);
    // At 2 s the grey layer is opaque and the logo fades in over it: the
    // corners show the logo's own grey, 218.
    GLubyte px[4];
    glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_NEAR(px[0], 218, 2);
    EXPECT_NEAR(px[1], 218, 2);
    EXPECT_NEAR(px[2], 218, 2);
}
