#include "shell/demo_show.h"

#include <utility>

#include "base/gl.h"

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

void DemoShow::beginFarewell()
{
    if (farewellTimer_ != nullptr) farewellStartMs_ = farewellTimer_();
    if (scene_) scene_->music.beginFadeOut();
}

bool DemoShow::farewellOver()
{
    if (scene_ && !scene_->music.fadeOutFinished()) return false;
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
    if (!scene_) return;
    if (!scene_->music.closed) scene_->music.close();
    scene_.reset();
}

int32_t DemoShow::heardMs()
{
    if (!scene_) return -1;
    base::FrameClock heard;
    heard.timeMs = -1;
    scene_->music.syncClock(heard);
    return heard.timeMs;
}

}  // namespace shell
