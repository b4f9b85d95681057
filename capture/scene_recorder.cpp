/*
 * Builds the demo's scene under the shell's GL defaults and draws it at the times the caller
 * gives. build() comes first, then drawFirst() and a drawFrame() for each later frame, with
 * readFrame() after a draw. Without a scene the draws do nothing.
 */
#include "capture/scene_recorder.h"

#include "capture/frame_pixels.h"
#include "base/gl.h"
#include "scene/demo_scene.h"
#include "scene/missing_file_box.h"
#include "base/gl_defaults.h"

namespace capture {

SceneRecorder::SceneRecorder() = default;

SceneRecorder::~SceneRecorder()
{
    destroy();
    // The reports go to a member of this object, so they must end before it is gone.
    scene::stopReportingMissingFiles();
}

bool SceneRecorder::build(int32_t width, int32_t height, int32_t firstTimeMs)
{
    destroy();
    width_ = width;
    height_ = height;
    firstTimeMs_ = firstTimeMs;
    framesDrawn_ = 0;
    // Set before the scene is constructed, so that a file found missing during construction shows
    // in the result below.
    scene::reportMissingFilesTo(missingFiles_);
    base::applyGlDefaults();
    viewport_ = base::setViewport(0, 0, width, height);
    scene_ = std::make_unique<scene::DemoScene>();
    return !missingFiles_.fileMissing;
}

void SceneRecorder::drawFirst()
{
    if (!scene_) return;
    scene_->drawFrame(firstTimeMs_, viewport_);
    glFlush();
    framesDrawn_ = 1;
}

int32_t SceneRecorder::drawFrame(int32_t timeMs)
{
    if (!scene_) return timeMs;
    // The title refresh, the buffer swap and the input reset of the shell's
    // loop change nothing in the picture and are left out.
    const int32_t drawn = scene::drawLoopFrame(*scene_, width_, height_, timeMs);
    glFlush();
    ++framesDrawn_;
    return drawn;
}

void SceneRecorder::readFrame(png::Picture& frame) const { readFramePixels(width_, height_, frame); }

const audio::MusicTrack* SceneRecorder::music() const { return scene_ ? &scene_->music : nullptr; }

void SceneRecorder::destroy() { scene_.reset(); }

}  // namespace capture
