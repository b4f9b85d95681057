#pragma once

#include <cstdint>
#include <vector>

#include "audio/music_track.h"
#include "models/model.h"
#include "scene/scene_preparation.h"
#include "textures/post_effects.h"
#include "textures/texture.h"
#include "timeline/captions.h"
#include "timeline/outline_font.h"

namespace scene {

// Everything the frames draw. Building it is the program's whole loading
// phase; destroying it closes the music (the farewell is the shell's, before)
// and releases the members in reverse order. Needs a current GL context for
// its whole life.
class DemoScene {
public:
    // Prepares its pieces itself; they are made while the holders are.
    DemoScene();
    // Takes the pieces prepared ahead, waiting for those not ready yet.
    explicit DemoScene(ScenePreparation&& preparation);
    // The scene made again around music that plays on (the browser's
    // drawing context lost and given back): every GL object anew from the
    // pieces prepared, the soundtrack's channel taken as it stands.
    DemoScene(ScenePreparation&& preparation, const audio::MusicTrack& playing);
    ~DemoScene();
    DemoScene(const DemoScene&) = delete;
    DemoScene& operator=(const DemoScene&) = delete;

    // Draws the frame for demo time timeMs in the viewport last set and says
    // the time drawn: the soundtrack's position while it plays, else timeMs.
    int32_t drawFrame(int32_t timeMs, const base::Viewport& viewport);

    textures::Texture skyFaces[6];
    models::BoardModel board;
    models::Model model1;
    models::Model model3;
    models::Model model5;
    models::Model model4;
    textures::Texture sphereMap;
    textures::Texture logo;
    textures::Texture logoTitled;
    timeline::OutlineFont font;
    textures::Texture screenCopies[textures::screenCopyCount];
    audio::MusicTrack music;
    // The caption letters as the timeline last named them: none before the
    // first caption, then kept (and the closing blur drawn) to the end.
    std::vector<timeline::LetterRecord> letters;

private:
    // The GL side of every piece, in start-up's order.
    void makeGraphics(PreparedScene& prepared);
};

// One frame as the program's loop draws it in a width x height window: the
// modelview back to the identity, the viewport, colour, depth and stencil
// cleared, the scene drawn at timeMs; the time drawn (DemoScene::drawFrame).
// The program, the capture, the benchmarks, the preview tool and the tests
// all draw a frame through it, so each shows the program's own frames.
int32_t drawLoopFrame(DemoScene& scene, int32_t width, int32_t height, int32_t timeMs);

}  // namespace scene
