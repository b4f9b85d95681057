#pragma once

#include <future>
#include <memory>

#include "audio/music_track.h"
#include "base/image.h"
#include "models/model.h"
#include "timeline/outline_font.h"

namespace scene {

// The soundtrack beside the program.
constexpr const char* soundtrackFile = "data/data6.dat";

// What start-up makes before it needs the GL context: the sky and board
// painted, the model files read, the font found and its glyph meshes built,
// the soundtrack opened. Ready, it only has to be uploaded.
struct PreparedScene {
    PreparedScene() = default;
    ~PreparedScene();
    PreparedScene(const PreparedScene&) = delete;
    PreparedScene& operator=(const PreparedScene&) = delete;

    base::RgbaImage skyFaces;     // the six faces, one above the other (paintSkyFaces)
    base::RgbaImage boardImage;   // 1024 x 1024 (paintBoardImage from the trace tables)
    // The five model files in the order start-up loads them: data2 (the
    // board), data1, data3, data5, data4.
    models::ModelFileContent board, model1, model3, model5, model4;
    std::shared_ptr<const timeline::OutlineGlyphs> glyphs;
    audio::OpenedSoundtrack music;
};

// Makes a PreparedScene on worker threads, from the moment it is
// constructed, so the work overlaps whatever the main thread does meanwhile
// (opening the window and the GL context). Nothing here touches GL, the
// window or the program-wide records; the main thread reads the result only
// after every worker has finished (result() joins them), and the destructor
// joins whatever is still running. Where there are no threads (the browser
// build) the same work runs in turn on the main thread when result() asks.
class ScenePreparation {
public:
    // withSoundtrack false: the soundtrack is left alone (a scene made again
    // around music that plays on).
    explicit ScenePreparation(bool withSoundtrack = true);
    ~ScenePreparation();
    ScenePreparation(const ScenePreparation&) = delete;
    ScenePreparation& operator=(const ScenePreparation&) = delete;

    // Waits for every worker, then hands out the pieces.
    PreparedScene& result();
    // Waits for the next worker not yet waited for (where there are no
    // threads, runs its piece): a preparation taken a piece at a time, the
    // caller free to do other work in between. True once none is left.
    bool step();

private:
    std::unique_ptr<PreparedScene> scene_;
    std::future<void> workers_[5];
};

}  // namespace scene
