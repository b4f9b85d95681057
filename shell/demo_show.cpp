/*
 * Moves the show between a scene holding its music, music kept alone after dropGraphics, and
 * neither after release. The private music() finds whichever record is current, so the farewell,
 * the heard position and the closing work with or without a scene. A remake runs from beginRemake
 * through repeated remakeStep calls until a scene stands again.
 */
#include "shell/demo_show.h"

#include <utility>

#include "base/gl.h"
#include "base/gl_defaults.h"

namespace shell {

DemoShow::DemoShow(scene::ScenePreparation&& preparation, const base::Viewport& startViewport)
    : scene_(std::make_unique<scene::DemoScene>(std::move(preparation))), startViewport_(startViewport)
{
}

DemoShow::~DemoShow() { release(); }

int32_t DemoShow::draw(int32_t timeMs, int32_t width, int32_t height, bool first)
{
    if (!scene_) return timeMs;
    const int32_t drawn =
        first ? scene_->drawFrame(timeMs, startViewport_) : scene::drawLoopFrame(*scene_, width, height, timeMs);
    glFlush();
    return drawn;
}

audio::MusicTrack* DemoShow::music()
{
    if (scene_) return &scene_->music;
    return musicKept_ ? &keptMusic_ : nullptr;
}

void DemoShow::beginFarewell()
{
    if (farewellTimer_ != nullptr) farewellStartMs_ = farewellTimer_();
    if (audio::MusicTrack* m = music()) m->beginFadeOut();
}

bool DemoShow::farewellOver()
{
    audio::MusicTrack* m = music();
    if (m != nullptr && !m->fadeOutFinished()) return false;
    // Unsigned subtraction survives a timer wrap: start 4294967290 and now 4 give 10 ms.
    return farewellTimer_ == nullptr || farewellTimer_() - farewellStartMs_ >= farewellHoldMs_;
}

void DemoShow::holdFarewellFor(uint32_t ms, uint32_t (*timer)())
{
    farewellHoldMs_ = ms;
    farewellTimer_ = timer;
}

void DemoShow::release()
{
    // The music goes first, then the scene's members in reverse order.
    if (audio::MusicTrack* m = music(); m != nullptr && !m->closed) m->close();
    musicKept_ = false;
    scene_.reset();
}

int32_t DemoShow::heardMs()
{
    audio::MusicTrack* m = music();
    if (m == nullptr) return -1;
    base::FrameClock heard;
    // Stays the answer if syncClock sets no time.
    heard.timeMs = -1;
    m->syncClock(heard);
    return heard.timeMs;
}

void DemoShow::dropGraphics()
{
    remaking_.reset();
    if (!scene_) return;
    // The scene's music is handed over, so the scene going closes nothing.
    keptMusic_ = scene_->music;
    musicKept_ = true;
    scene_->music = audio::MusicTrack{};
    scene_->music.closed = true;
    scene_.reset();
}

void DemoShow::beginRemake()
{
    // After release() no music is kept, so a late call cannot bring the scene back.
    if (scene_ || !musicKept_) return;
    base::applyGlDefaults();
    // The pieces are prepared again, all but the soundtrack, which plays on.
    remaking_ = std::make_unique<scene::ScenePreparation>(false);
}

bool DemoShow::remakeStep()
{
    if (scene_) return true;
    if (!remaking_) return false;
    // step() returns false even for the last piece it waits for: with four workers started, the
    // fifth call builds the scene.
    if (!remaking_->step()) return false;
    scene_ = std::make_unique<scene::DemoScene>(std::move(*remaking_), keptMusic_);
    remaking_.reset();
    musicKept_ = false;
    keptMusic_ = audio::MusicTrack{};
    return true;
}

}  // namespace shell
