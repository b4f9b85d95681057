// The browser's entry: the page (index.html, page.js) loads the program,
// which starts up at once (the scene's preparation, the canvas's WebGL 2
// context, the scene loaded and the soundtrack opened) while the start card
// shows. The viewer's click or key calls inviteStart, which draws the first
// frame and hands the loop to the browser's animation callback: each call is
// one pass of the desktop loop for every waiting message, then a frame.
// Escape starts the farewell, which later calls only look at (the page's
// thread must never wait), then the scene and the canvas's context go.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdint>

#include "audio/audio_engine.h"
#include "audio/fade_out.h"
#include "base/program_records.h"
#include "platform/clock.h"
#include "platform/web/canvas_window.h"
#include "scene/demo_scene.h"
#include "shell/entry.h"

namespace {

// What the page is told (page.js: window.invitePage).
EM_JS(void, pageReady, (), { window.invitePage.ready(); });
EM_JS(void, pageFailed, (const char* reason), { window.invitePage.failed(UTF8ToString(reason)); });
EM_JS(void, pageFrameSwapped, (int timeMs), { window.invitePage.frameSwapped(timeMs); });
EM_JS(void, pageSoundClock, (int timeMs), { window.invite.heardMs = timeMs; });
EM_JS(void, pageFarewell, (), { window.invitePage.farewell(); });
EM_JS(void, pageSoundJoined, (int timeMs), { window.invite.soundJoinedAtMs = timeMs; });

// The soundtrack's position heard now, for the page; nothing without sound.
void tellSoundClock()
{
    FrameClock heard;
    heard.timeMs = -1;
    demoScene()->music.syncClock(heard);
    if (heard.timeMs >= 0) pageSoundClock(heard.timeMs);
}
EM_JS(void, pageEnded, (), { window.invitePage.ended(); });

enum class Phase { loaded, playing, farewell, ended };
Phase phase = Phase::loaded;
// When the farewell began, on the page's clock: it lasts its length even
// with no sound to hear it end.
uint32_t farewellStartMs = 0;

void joinSound();
void dropKeptSound();

EM_BOOL animationFrame(double, void*)
{
    if (phase == Phase::playing) {
        LoopPass pass = runLoopPass();
        while (pass == LoopPass::message) pass = runLoopPass();
        if (pass == LoopPass::frame) {
            joinSound();
            pageFrameSwapped(frameClock.timeMs);
            tellSoundClock();
        }
        if (pass != LoopPass::quit) return EM_TRUE;
        // The loop is over: the pitch slide and the fade play from here,
        // with the last frame standing, as on the desktop.
        dropKeptSound();
        demoScene()->music.beginFadeOut();
        farewellStartMs = platform::timeMs();
        phase = Phase::farewell;
        pageFarewell();
    }
    if (phase == Phase::farewell) {
        if (!demoScene()->music.fadeOutFinished()) return EM_TRUE;
        if (platform::timeMs() - farewellStartMs < audio::farewellMs()) return EM_TRUE;
        demoScene()->music.close();
        endDemo();
        phase = Phase::ended;
        pageEnded();
    }
    return EM_FALSE;
}

}  // namespace

// Starts the demo at startSeconds of demo time. still: that one frame is
// drawn and nothing after it (the page's tests compare it with the capture).
extern "C" EMSCRIPTEN_KEEPALIVE void inviteStart(double startSeconds, int still)
{
    if (phase != Phase::loaded) return;
    phase = Phase::playing;
    const double ms = startSeconds > 0 && startSeconds < 2147483.0 ? startSeconds * 1000.0 : 0.0;
    const auto startMs = static_cast<uint32_t>(ms);
    if (startMs > 0) demoScene()->music.seek(startMs);
    // The first sound is mixed before the first frame, whose draws may hold
    // the page's thread longer than the sound lasts.
    audio::engine().fillAhead();
    platform::beginCanvasInput();
    frameClock.timeMs = static_cast<int32_t>(startMs);
    drawFirstFrame();
    pageFrameSwapped(frameClock.timeMs);
    if (still) return;
    if (startMs > 0) {
        // The timer's demo time 0 lies startMs before now, as though the
        // demo had run since; the first loop frame goes on from there rather
        // than starting the clock again (advanceFrameClock's frame 1).
        frameClock.startTick = platform::timeMs() - startMs;
        frameCount = 2;
    }
    emscripten_request_animation_frame_loop(animationFrame, nullptr);
}

// ---- the sound's part in the clock ------------------------------------------
// The page found the sound not playing (no context running soon after the
// gesture, or the worklet failed): the demo plays on silent, on the page's
// clock, from the moment drawn last, the soundtrack's channel kept aside.
// Should the context run later, the clock is the sound's again: at once when
// the sound is ahead of the demo (it played, unseen by a page thread held
// too long), else once the sound, moved on to the demo's time (a moment
// ahead, as it takes that long to be heard), is heard there.
namespace {
uint32_t keptChannel = 0;
bool soundJoining = false;
uint32_t joinAtMs = 0;   // the demo time the sound joins at
constexpr uint32_t joinLeadMs = 80;

uint32_t timerDemoMs() { return platform::timeMs() - frameClock.startTick; }
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void inviteSoundFailed(int forGood)
{
    if (phase != Phase::playing) return;
    MusicTrack& music = demoScene()->music;
    if (keptChannel == 0 && music.channel != 0) {
        frameClock.startTick = platform::timeMs() - static_cast<uint32_t>(frameClock.timeMs);
        if (frameCount < 2) frameCount = 2;
        keptChannel = music.channel;
        music.channel = 0;   // no position: the timer keeps the clock
    }
    if (forGood) {
        keptChannel = 0;
        soundJoining = false;
        music.close();
    }
}

extern "C" EMSCRIPTEN_KEEPALIVE void inviteSoundStarted()
{
    if (phase != Phase::playing || keptChannel == 0 || soundJoining) return;
    MusicTrack joined;
    joined.channel = keptChannel;
    FrameClock heard;
    heard.timeMs = -1;
    joined.syncClock(heard);
    if (heard.timeMs >= 0 && static_cast<uint32_t>(heard.timeMs) >= timerDemoMs()) {
        // It played all along, unseen by a page thread that was held: the
        // demo goes on to the sound, which is never broken.
        demoScene()->music.channel = keptChannel;
        keptChannel = 0;
        return;
    }
    // It is behind the demo: what the node holds goes, and the sound joins
    // at the demo's time.
    audio::AudioEngine& engine = audio::engine();
    engine.takeBackQueued();
    joinAtMs = timerDemoMs() + joinLeadMs;
    joined.seek(joinAtMs);
    engine.fillAhead();
    soundJoining = true;
    pageSoundJoined(static_cast<int>(joinAtMs));
}

namespace {
// Each frame while the sound joins: once it is heard at the demo's time,
// it keeps the clock again.
void joinSound()
{
    if (!soundJoining) return;
    MusicTrack joined;
    joined.channel = keptChannel;
    FrameClock heard;
    heard.timeMs = -1;
    joined.syncClock(heard);
    if (heard.timeMs < 0 || static_cast<uint32_t>(heard.timeMs) < joinAtMs) return;
    demoScene()->music.channel = keptChannel;
    keptChannel = 0;
    soundJoining = false;
}

// At the farewell, sound kept aside is no part of the demo.
void dropKeptSound()
{
    if (keptChannel == 0) return;
    keptChannel = 0;
    soundJoining = false;
    demoScene()->music.close();
}
}  // namespace
// ---- end of the sound's part in the clock ------------------------------------

int main()
{
    if (!startDemo()) {
        phase = Phase::ended;
        pageFailed("no WebGL 2 context could be made on the canvas");
        return 1;
    }
    if (quitRequested) {
        // A file the scene needs is missing; the box has said which.
        endDemo();
        phase = Phase::ended;
        pageFailed("a file the demo needs is missing");
        return 1;
    }
    pageReady();
    return 0;
}
