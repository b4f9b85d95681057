// The browser's entry: the page (index.html, page.js) loads the program,
// which makes the canvas's WebGL 2 context and tells the page, which shows
// the start card; the scene (its preparation, the scene loaded and the
// soundtrack opened) is made behind the card: the phase machine's loading. The viewer's click or key calls
// inviteStart, which plays: the first frame, then the browser's animation
// frames carry the same phases as on the desktop (platform/web/app_web.cpp).
// The page is told of each frame, of the farewell and of the end.
#include <emscripten/emscripten.h>

#include <cstdint>

#include "audio/audio_engine.h"
#include "audio/fade_out.h"
#include "base/gl.h"
#include "base/gl_defaults.h"
#include "base/program_records.h"
#include "gl11/gl11.h"
#include "platform/app.h"
#include "platform/clock.h"
#include "platform/web/canvas_window.h"
#include "scene/demo_scene.h"
#include "shell/entry.h"
#include "timeline/captions.h"

namespace {

// What the page is told (page.js: window.invitePage).
EM_JS(void, pageReady, (), { window.invitePage.ready(); });
EM_JS(void, pageFailed, (const char* reason), { window.invitePage.failed(UTF8ToString(reason)); });
EM_JS(void, pageFrameSwapped, (int timeMs), { window.invitePage.frameSwapped(timeMs); });
EM_JS(void, pageSoundClock, (int timeMs), { window.invite.heardMs = timeMs; });
EM_JS(void, pageFarewell, (), { window.invitePage.farewell(); });
EM_JS(void, pageEnded, (), { window.invitePage.ended(); });
EM_JS(void, pageSoundJoined, (int timeMs), { window.invite.soundJoinedAtMs = timeMs; });
// The start's steps, for the benchmark of the first frame (bench/web).
EM_JS(void, pageMark, (const char* name), { performance.mark(UTF8ToString(name)); });

shell::DemoRun& demo()
{
    static shell::DemoRun run(false);
    return run;
}

void joinSound();
void dropKeptSound();

void frameShown(int32_t timeMs, void*)
{
    joinSound();
    pageFrameSwapped(timeMs);
    // The soundtrack's position heard now, for the page; nothing without sound.
    shell::DemoShow* show = demo().show();
    const int32_t heard = show != nullptr ? show->heardMs() : -1;
    if (heard >= 0) pageSoundClock(heard);
}

void phaseChanged(shell::Phase phase, void*)
{
    if (phase == shell::Phase::farewell) {
        dropKeptSound();
        pageFarewell();
    }
    if (phase == shell::Phase::ended) pageEnded();
}

// ---- for the page: the caption lines as text, the start taken into the
// soundtrack, the demo ended from the page ------------------------------------
EM_JS(void, pageCaptionLine, (int table, int startMs, const char* text),
      { window.invitePage.captionLine(table, startMs, UTF8ToString(text)); });

// The caption lines, so that the page can say each as it is spelled.
void tellCaptions()
{
    for (const timeline::Caption& line : timeline::captionTable1) pageCaptionLine(1, line.startMs, line.text);
    for (const timeline::Caption& line : timeline::captionTable2) pageCaptionLine(2, line.startMs, line.text);
}

// One pass of the soundtrack, the stretch its clock reads before it comes
// round: the file less the opening heard once before its loop. The clock
// as a seek to the file's last moment would leave it says where it came
// round (told without the seek, which would read the whole soundtrack).
// 0: not measured yet; UINT32_MAX: no soundtrack, or none of known length.
uint32_t soundtrackPassMs = 0;

uint32_t measureSoundtrackPass()
{
    shell::DemoShow* show = demo().show();
    if (show == nullptr || show->scene() == nullptr) return UINT32_MAX;
    audio::MusicTrack& music = show->scene()->music;
    if (music.channel == 0) return UINT32_MAX;
    const audio::AudioEngine& engine = audio::engine();
    const uint64_t bytes = engine.lengthBytes(music.channel);
    if (bytes == audio::noPosition || bytes == 0) return UINT32_MAX;
    const double lengthMs = engine.bytesToSeconds(music.channel, bytes) * 1000.0;
    if (!(lengthMs >= 2.0)) return UINT32_MAX;
    const auto lastMs = static_cast<uint32_t>(lengthMs) - 1;
    base::FrameClock heard;
    heard.timeMs = -1;
    if (!music.clockAfterSeek(lastMs, heard)) return lastMs + 1;
    if (heard.timeMs >= 0 && static_cast<uint32_t>(heard.timeMs) < lastMs) return lastMs - static_cast<uint32_t>(heard.timeMs);
    return lastMs + 1;
}

// A start time within one pass of the soundtrack: a moment past it would be
// reached by seeking through the soundtrack again and again (it loops), a
// long freeze before the first frame, and shown as another moment.
uint32_t startWithinSoundtrack(uint32_t startMs)
{
    if (startMs == 0) return 0;
    if (soundtrackPassMs == 0) soundtrackPassMs = measureSoundtrackPass();
    if (soundtrackPassMs == UINT32_MAX) return startMs;
    // The pass's end as read here is whole milliseconds, a little off the
    // frame it comes round at: the last moment kept is a few before it.
    constexpr uint32_t endMarginMs = 10;
    const uint32_t lastKeptMs = soundtrackPassMs > endMarginMs ? soundtrackPassMs - endMarginMs : 0;
    return startMs < lastKeptMs ? startMs : lastKeptMs;
}
// ------------------------------------------------------------------------------

// ---- the layer's shader programs, handed to ES with the context, are each
// asked whether they built (which waits for ES to have built it) in tasks of
// their own after the card shows: a few at a time, those ES is done with
// where it can tell. A draw that needs one not asked yet asks it there; the
// unseen first frame behind the card asks those the first frame needs.
constexpr int programsPerTask = 4;
constexpr int programWaitMs = 4;   // ES is still building the rest

void finishProgramsLater(int waitMs);

void finishProgramsTask(void*)
{
    if (gl11::finishPrograms(programsPerTask)) finishProgramsLater(programWaitMs);
}

void finishProgramsLater(int waitMs) { emscripten_async_call(finishProgramsTask, nullptr, waitMs); }
// ------------------------------------------------------------------------------

// ---- the drawing context lost and given back: nothing is drawn while it is
// gone, the music and its clock go on, and the scene is made anew in the
// context given back, drawn from then on at the sound's time --------------------
// Each piece of the scene made again in a task of its own: between them the
// page's thread answers the sound's requests for blocks. A loss meanwhile
// ends the remaking (its generation is not the current one).
int remakeGeneration = 0;
bool contextGone = false;
// The scene made (behind the card), and a start asked to be prepared before.
bool sceneMade = false;
bool prepareWanted = false;
void makeSceneLater();

void contextLost(void*)
{
    contextGone = true;
    ++remakeGeneration;
    demo().machine().lose();
    if (shell::DemoShow* show = demo().show()) show->dropGraphics();
}

void remakeStep(void* generation)
{
    if (reinterpret_cast<intptr_t>(generation) != remakeGeneration) return;
    shell::DemoShow* show = demo().show();
    if (show != nullptr && !show->remakeStep()) {
        emscripten_async_call(remakeStep, generation, 0);
        return;
    }
    demo().machine().restored();
    finishProgramsLater(0);
}

void contextRestored(void*)
{
    contextGone = false;
    if (!sceneMade) makeSceneLater();
    demo().machine().restore();
    if (shell::DemoShow* show = demo().show()) show->beginRemake();
    emscripten_async_call(remakeStep, reinterpret_cast<void*>(static_cast<intptr_t>(++remakeGeneration)), 0);
}

void watchContext()
{
    platform::ContextLossWatcher watcher;
    watcher.lost = contextLost;
    watcher.restored = contextRestored;
    platform::watchContextLoss(watcher);
}
// ------------------------------------------------------------------------------

// The demo time to start at, in milliseconds: past the 32-bit millisecond
// clock's reach (or infinite) is past the soundtrack's end too.
uint32_t startMsFor(double startSeconds)
{
    const double ms = startSeconds > 0 ? (startSeconds < 2147483.0 ? startSeconds : 2147483.0) * 1000.0 : 0.0;
    return startWithinSoundtrack(static_cast<uint32_t>(ms));
}

// Where a seek while the card showed left the soundtrack (0: at its start).
uint32_t soundtrackAtMs = 0;

// ---- the soundtrack decoded in slices: the card shows once its first
// frames are decoded, and the rest is decoded in tasks of the page's own
// while the card shows (slices the viewer's click waits for at most) and
// during play (short ones, between the animation frames). What the mixer
// or a seek reaches before them is decoded there and then, so the sound
// never waits for a slice. A start at a later moment than the first is
// sought while the card shows once the whole is decoded (a seek on the way
// would decode up to it at once, in one long task).
constexpr double cardSliceMs = 6.0;
constexpr double playSliceMs = 2.0;
constexpr size_t decodeStepFrames = 2048;   // about 0.1 ms of decoding
bool soundtrackWhole = false;
bool preparePending = false;
double prepareSeconds = 0.0;

// The soundtrack's channel while the sound does not play (below).
uint32_t keptChannel = 0;

// The soundtrack's channel, playing or kept aside.
uint32_t soundtrackChannel()
{
    shell::DemoShow* show = demo().show();
    const uint32_t playing = show != nullptr && show->scene() != nullptr ? show->scene()->music.channel : 0;
    return playing != 0 ? playing : keptChannel;
}

// What the page and its tests read of it: whether the whole is decoded,
// the longest slice while the card showed and during play, and how many.
EM_JS(void, pageDecodeState, (int whole, double longestCardMs, double longestPlayMs, int playSlices), {
    window.invite.soundtrackDecode = { whole: whole !== 0, longestCardSliceMs: longestCardMs,
                                       longestPlaySliceMs: longestPlayMs, playSlices: playSlices };
    if (whole && !performance.getEntriesByName('invite-soundtrack-decoded').length)
      performance.mark('invite-soundtrack-decoded');
});

// The next slice, in a task of its own after what the page has waiting
// (a message to itself: a timer would wait 4 ms between them).
EM_JS(void, pageDecodeLater, (), {
    var later = Module.inviteDecodeLater;
    if (!later) {
      later = Module.inviteDecodeLater = new MessageChannel();
      later.port1.onmessage = function () { if (Module._inviteDecodeSlice()) later.port2.postMessage(0); };
    }
    later.port2.postMessage(0);
});

double longestCardSliceMs = 0.0;
double longestPlaySliceMs = 0.0;
int playSlices = 0;

void prepareStart(double startSeconds);

void soundtrackDecoded()
{
    soundtrackWhole = true;
    if (preparePending) {
        preparePending = false;
        prepareStart(prepareSeconds);
    }
}

}  // namespace

// One slice of the soundtrack's decoding; whether more is left.
extern "C" EMSCRIPTEN_KEEPALIVE int inviteDecodeSlice()
{
    if (soundtrackWhole) return 0;
    const uint32_t channel = soundtrackChannel();
    const bool playing = demo().machine().phase() != shell::Phase::loading;
    const double budgetMs = playing ? playSliceMs : cardSliceMs;
    const double start = emscripten_get_now();
    bool more = channel != 0;
    while (more && emscripten_get_now() - start < budgetMs) more = audio::engine().decodeAhead(channel, decodeStepFrames);
    const double tookMs = emscripten_get_now() - start;
    if (playing) {
        longestPlaySliceMs = tookMs > longestPlaySliceMs ? tookMs : longestPlaySliceMs;
        ++playSlices;
    } else {
        longestCardSliceMs = tookMs > longestCardSliceMs ? tookMs : longestCardSliceMs;
    }
    if (!more) soundtrackDecoded();
    pageDecodeState(soundtrackWhole ? 1 : 0, longestCardSliceMs, longestPlaySliceMs, playSlices);
    return more ? 1 : 0;
}

namespace {
// What was drawn goes to the GPU now, not at the next frame shown: a
// fence is put after it (which has the context hand its work on); once the
// GPU has passed it, the page is told ("invite-warmed-up").
EM_JS(void, pageDrawingSubmitted, (), {
    var gl = GLctx;
    if (!gl || !gl.fenceSync) return;
    var fence = gl.fenceSync(gl.SYNC_GPU_COMMANDS_COMPLETE, 0);
    gl.flush();
    if (!fence) return;
    var look = function () {
      if (gl.isContextLost()) return;
      if (gl.getSyncParameter(fence, gl.SYNC_STATUS) !== gl.SIGNALED) {
        setTimeout(look, 10);
        return;
      }
      gl.deleteSync(fence);
      performance.mark('invite-warmed-up');
    };
    setTimeout(look, 0);
});

// The scene drawn once at the start's moment while the card shows, into
// the drawing surface and never shown, which is then left as start-up left
// it: what the first frame's draws need (the rasteriser's pipelines for
// each of them, and the copy of the surface to the canvas) is built before
// the click rather than on it.
// It does not wait for the soundtrack: drawn with no channel, the scene
// takes the moment it is given rather than the sound's.
uint32_t warmUpMs = 0;

void warmUpFirstFrame()
{
    shell::DemoShow* show = demo().show();
    shell::PhaseMachine& machine = demo().machine();
    if (machine.phase() != shell::Phase::loading || show == nullptr || show->scene() == nullptr) return;
    audio::MusicTrack& music = show->scene()->music;
    const uint32_t channel = music.channel;
    music.channel = 0;
    scene::drawLoopFrame(*show->scene(), machine.width(), machine.height(), static_cast<int32_t>(warmUpMs));
    music.channel = channel;
    glLoadIdentity();
    base::setViewport(0, 0, machine.width(), machine.height());
    base::clearBuffers(true, true, true);
    // The cleared surface shown, black on the black canvas under the card:
    // the copy to the canvas is made ready too.
    platform::presentFrame();
    pageDrawingSubmitted();
}

void prepareStart(double startSeconds)
{
    shell::DemoShow* show = demo().show();
    if (demo().machine().phase() != shell::Phase::loading || show == nullptr || show->scene() == nullptr) return;
    const uint32_t startMs = startMsFor(startSeconds);
    if (startMs > 0 && startMs != soundtrackAtMs && show->scene()->music.seek(startMs)) soundtrackAtMs = startMs;
}
}  // namespace

// ---- the scene made behind the card: its preparation a piece in each task
// of the page's own (the card shows from the start), then its GL side and
// the soundtrack opened in one more. A start meanwhile makes the rest at
// once; a lost context holds the making until it is given back. Once it is
// made, the soundtrack's decoding begins, the start asked for meanwhile is
// prepared, and the programs the first frame did not need are asked.
extern "C" void invitePrepareStart(double startSeconds);

namespace {
void sceneStepTask(void*);

void makeSceneLater() { emscripten_async_call(sceneStepTask, nullptr, 0); }

// The scene made: what waited for it.
bool sceneReady()
{
    sceneMade = true;
    if (demo().fileMissing()) {
        // A file the scene needs is missing; the box has said which.
        pageFailed("a file the demo needs is missing");
        return false;
    }
    // What is left of the soundtrack to decode.
    const uint32_t channel = soundtrackChannel();
    soundtrackWhole = channel == 0 || !audio::engine().decodeAhead(channel, 0);
    pageDecodeState(soundtrackWhole ? 1 : 0, 0.0, 0.0, 0);
    if (!soundtrackWhole) pageDecodeLater();
    finishProgramsLater(0);
    return true;
}

void sceneStepTask(void*)
{
    if (sceneMade) return;
    if (contextGone) return;   // made on once the context is given back
    if (!demo().makeSceneStep()) {
        makeSceneLater();
        return;
    }
    if (sceneReady() && prepareWanted) {
        prepareWanted = false;
        invitePrepareStart(prepareSeconds);
    }
}

bool makeSceneNow()
{
    while (!demo().makeSceneStep()) {
    }
    return sceneReady();
}
}  // namespace
// ------------------------------------------------------------------------------

// The soundtrack's position heard now, in milliseconds (-1: no sound), for
// the page's link to the moment while no frame tells it.
extern "C" EMSCRIPTEN_KEEPALIVE int inviteHeardMs()
{
    shell::DemoShow* show = demo().show();
    return show != nullptr ? show->heardMs() : -1;
}

// Starts the demo at startSeconds of demo time. still: that one frame is
// drawn and nothing after it (the page's tests compare it with the capture).
extern "C" EMSCRIPTEN_KEEPALIVE void inviteStart(double startSeconds, int still)
{
    shell::PhaseMachine& machine = demo().machine();
    if (machine.phase() != shell::Phase::loading) return;
    // A start before the scene's making is over makes the rest of it here.
    if (!sceneMade && !makeSceneNow()) return;
    shell::DemoShow* show = demo().show();
    if (show == nullptr) return;
    // A seek reads the soundtrack up to the start: what the slices have not
    // decoded yet by then (a click as the card shows) is decoded here.
    preparePending = false;
    const uint32_t startMs = startMsFor(startSeconds);
    if (startMs > 0 && startMs != soundtrackAtMs && show->scene() != nullptr) show->scene()->music.seek(startMs);
    pageMark("invite-start-sought");
    // The first sound is mixed before the first frame, whose draws may hold
    // the page's thread longer than the sound lasts.
    audio::engine().fillAhead();
    pageMark("invite-start-mixed");
    // A farewell lasts its length on the page's clock too, heard or not.
    show->holdFarewellFor(audio::farewellMs(), platform::timeMs);
    platform::beginCanvasInput();
    // The first frame, drawn on the click, reaches the screen at the
    // browser's next paint, which follows its animation callbacks: the next
    // callback draws nothing, or the first frame would wait for the second.
    platform::skipNextAnimationFrame();
    // The first frame is told of when it is shown, the loop's from then on.
    shell::PhaseWatcher watcher;
    watcher.frameShown = frameShown;
    watcher.phaseChanged = phaseChanged;
    machine.watch(watcher);
    machine.play(*show, static_cast<int32_t>(startMs), still != 0);
    pageMark("invite-start-drawn");
}

// While the card shows, the page has the soundtrack made ready for a start
// at startSeconds: the seek to the start done, which reads the soundtrack
// up to it and would otherwise delay the first frame, once the soundtrack
// is decoded whole.
extern "C" EMSCRIPTEN_KEEPALIVE void invitePrepareStart(double startSeconds)
{
    // Asked before the scene is made, it is done once the scene is.
    if (demo().show() == nullptr) {
        prepareWanted = true;
        prepareSeconds = startSeconds;
        return;
    }
    // The first frame's draws are made ready at once, at the moment the
    // start will be.
    warmUpMs = startMsFor(startSeconds);
    warmUpFirstFrame();
    if (!soundtrackWhole) {
        preparePending = true;
        prepareSeconds = startSeconds;
        return;
    }
    prepareStart(startSeconds);
}

// The page ends the demo as Escape does (the browser took the Escape that
// left full screen).
extern "C" EMSCRIPTEN_KEEPALIVE void inviteEnd()
{
    if (demo().machine().phase() == shell::Phase::playing) demo().machine().askEnd();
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
bool soundJoining = false;
uint32_t joinAtMs = 0;   // the demo time the sound joins at
constexpr uint32_t joinLeadMs = 80;

audio::MusicTrack* playingMusic()
{
    shell::DemoShow* show = demo().show();
    if (show == nullptr || show->scene() == nullptr) return nullptr;
    return &show->scene()->music;
}

uint32_t timerDemoMs() { return platform::timeMs() - demo().machine().clock().startTick; }
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void inviteSoundFailed(int forGood)
{
    audio::MusicTrack* music = playingMusic();
    if (demo().machine().phase() != shell::Phase::playing || music == nullptr) return;
    if (keptChannel == 0 && music->channel != 0) {
        demo().machine().clockFromTimer(demo().machine().clock().timeMs);
        keptChannel = music->channel;
        music->channel = 0;   // no position: the timer keeps the clock
    }
    if (forGood) {
        keptChannel = 0;
        soundJoining = false;
        music->close();
    }
}

extern "C" EMSCRIPTEN_KEEPALIVE void inviteSoundStarted()
{
    audio::MusicTrack* music = playingMusic();
    if (demo().machine().phase() != shell::Phase::playing || music == nullptr || keptChannel == 0 || soundJoining) return;
    audio::MusicTrack joined;
    joined.channel = keptChannel;
    base::FrameClock heard;
    heard.timeMs = -1;
    joined.syncClock(heard);
    if (heard.timeMs >= 0 && static_cast<uint32_t>(heard.timeMs) >= timerDemoMs()) {
        // It played all along, unseen by a page thread that was held: the
        // demo goes on to the sound, which is never broken.
        music->channel = keptChannel;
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
    audio::MusicTrack* music = playingMusic();
    if (!soundJoining || music == nullptr) return;
    audio::MusicTrack joined;
    joined.channel = keptChannel;
    base::FrameClock heard;
    heard.timeMs = -1;
    joined.syncClock(heard);
    if (heard.timeMs < 0 || static_cast<uint32_t>(heard.timeMs) < joinAtMs) return;
    music->channel = keptChannel;
    keptChannel = 0;
    soundJoining = false;
}

// At the farewell, sound kept aside is no part of the demo.
void dropKeptSound()
{
    audio::MusicTrack* music = playingMusic();
    if (keptChannel == 0) return;
    keptChannel = 0;
    soundJoining = false;
    if (music != nullptr) music->close();
}
}  // namespace
// ---- end of the sound's part in the clock ------------------------------------

int main()
{
    if (!demo().run()) {
        pageFailed("no WebGL 2 context could be made on the canvas");
        return 1;
    }
    watchContext();
    tellCaptions();
    pageDecodeState(0, 0.0, 0.0, 0);
    pageReady();
    // The scene is made behind the card.
    makeSceneLater();
    return 0;
}
