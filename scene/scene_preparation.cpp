#include "scene/scene_preparation.h"

#include "models/model_reader.h"
#include "models/trace_tables.h"
#include "textures/procedural_textures.h"

namespace scene {

namespace {

// A worker of its own where the system gives one; run in place otherwise.
// A browser build without threads aborts on an asynchronous launch, so there
// each piece of work runs in turn when result() asks for it.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr std::launch workerLaunch = std::launch::deferred;
#else
constexpr std::launch workerLaunch = std::launch::async | std::launch::deferred;
#endif

template <typename Work>
std::future<void> startWorker(Work work)
{
    return std::async(workerLaunch, std::move(work));
}

}  // namespace

PreparedScene::~PreparedScene()
{
    base::releaseImage(skyFaces);
    base::releaseImage(boardImage);
}

ScenePreparation::ScenePreparation(bool withSoundtrack) : scene_(std::make_unique<PreparedScene>())
{
    // Each worker writes its own members of the scene and nothing else.
    PreparedScene& s = *scene_;
    workers_[0] = startWorker([&s] {
        s.skyFaces = base::makeOwnedImage(6 * 256, 256);
        textures::paintSkyFaces(s.skyFaces);
    });
    workers_[1] = startWorker([&s] {
        s.boardImage = base::makeOwnedImage(1024, 1024);
        textures::paintBoardImage(s.boardImage, models::padPointTable(), models::tracePointTable(), models::traceLinkTable());
    });
    workers_[2] = startWorker([&s] {
        // The texture prefix is empty: texture files are named relative to
        // the working directory.
        models::readModelFileContent(s.board, "data/data2.dat", "");
        models::readModelFileContent(s.model1, "data/data1.dat", "");
        models::readModelFileContent(s.model3, "data/data3.dat", "");
        models::readModelFileContent(s.model5, "data/data5.dat", "");
        models::readModelFileContent(s.model4, "data/data4.dat", "");
    });
    workers_[3] = startWorker([&s] { s.glyphs = timeline::prepareOutlineGlyphs(); });
    if (withSoundtrack) workers_[4] = startWorker([&s] { s.music = audio::openSoundtrack(soundtrackFile); });
}

ScenePreparation::~ScenePreparation()
{
    // A scene never taken still waits for its workers before it goes.
    for (std::future<void>& worker : workers_) {
        if (worker.valid()) worker.wait();
    }
}

bool ScenePreparation::step()
{
    for (std::future<void>& worker : workers_) {
        if (!worker.valid()) continue;
        worker.get();
        return false;
    }
    return true;
}

PreparedScene& ScenePreparation::result()
{
    for (std::future<void>& worker : workers_) {
        if (worker.valid()) worker.get();
    }
    return *scene_;
}

}  // namespace scene
