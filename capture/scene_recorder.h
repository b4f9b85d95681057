#pragma once

#include <cstdint>
#include <memory>

#include "base/program_records.h"
#include "png/png_file.h"
#include "scene/missing_file_box.h"

namespace scene {
class DemoScene;
}
namespace audio {
class MusicTrack;
}

namespace capture {

// The demo's scene drawn as the shell's frame loop draws it in a window of
// the context's size, with each frame's demo time handed in instead of read
// from the system timer. Owns the scene; needs a current GL context for its
// whole life.
class SceneRecorder {
public:
    SceneRecorder();
    ~SceneRecorder();
    SceneRecorder(const SceneRecorder&) = delete;
    SceneRecorder& operator=(const SceneRecorder&) = delete;

    // The shell's start-up in a width x height window: GL defaults, the
    // viewport, the frame clock at firstTimeMs, the scene built. False when
    // a data file it needs could not be read
    // (its box said which).
    bool build(int32_t width, int32_t height, int32_t firstTimeMs);
    // The draw the shell makes right after building, before its loop: no
    // identity load and no clear before it.
    void drawFirst();
    // One frame of the shell's loop with the frame clock at timeMs: identity,
    // viewport, clear of colour, depth and stencil, the scene's draw, flush.
    // Returns the demo time the draw used (the soundtrack's position, read by
    // the draw, replaces the clock's time when the soundtrack plays).
    int32_t drawFrame(int32_t timeMs);
    // The frame just drawn, RGBA, top row first.
    void readFrame(png::Picture& frame) const;
    // Destroys the scene, as the shell does after its loop.
    void destroy();

    scene::DemoScene* scene() { return scene_.get(); }
    // Frames drawn since the build, the first one included.
    int32_t framesDrawn() const { return framesDrawn_; }
    // The scene's soundtrack; null without a scene.
    const audio::MusicTrack* music() const;

private:
    std::unique_ptr<scene::DemoScene> scene_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t firstTimeMs_ = 0;
    base::Viewport viewport_;
    int32_t framesDrawn_ = 0;
    scene::MissingFileRecord missingFiles_;  // marked by the box the build may show
};

}  // namespace capture
