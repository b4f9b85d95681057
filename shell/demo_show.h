#pragma once

#include <cstdint>
#include <memory>

#include "scene/demo_scene.h"
#include "scene/scene_preparation.h"
#include "shell/phase_machine.h"

namespace shell {

// The demo's scene and its music as the phases drive them. Made with the
// drawing context current, from what was prepared while the window opened.
class DemoShow final : public Show {
public:
    // startViewport: the viewport start-up set, which the first frame is
    // drawn in (without a clear, so without a viewport of its own).
    DemoShow(scene::ScenePreparation&& preparation, const base::Viewport& startViewport);
    ~DemoShow() override;

    int32_t draw(int32_t timeMs, int32_t width, int32_t height, bool first) override;
    void beginFarewell() override;
    bool farewellOver() override;
    void release() override;

    // The farewell lasts at least ms on timer, heard or not (the browser,
    // whose sound may not play at all); by default it lasts as long as the
    // sound says.
    void holdFarewellFor(uint32_t ms, uint32_t (*timer)());

    // The soundtrack's position heard now; -1 without sound.
    int32_t heardMs();
    scene::DemoScene* scene() { return scene_.get(); }

    // The drawing context is gone: every GL object the scene holds is let go
    // (in the lost context, where that frees nothing of a later one) while
    // the music plays on. Until remakeGraphics nothing is drawn.
    void dropGraphics();
    // A fresh context is current: GL's start-up state, and the scene made
    // anew from its data around the music still playing, a piece at each
    // remakeStep, so that the page's thread, which feeds the sound, is never
    // held for long; remakeStep is true once the scene is whole again.
    void beginRemake();
    bool remakeStep();

private:
    // The music wherever it is: the scene's, or kept while there is none.
    audio::MusicTrack* music();

    std::unique_ptr<scene::DemoScene> scene_;
    audio::MusicTrack keptMusic_;
    std::unique_ptr<scene::ScenePreparation> remaking_;
    bool musicKept_ = false;
    base::Viewport startViewport_;
    uint32_t farewellHoldMs_ = 0;
    uint32_t (*farewellTimer_)() = nullptr;
    uint32_t farewellStartMs_ = 0;
};

}  // namespace shell
