// Frame times of chosen demo moments, drawn by the program's own frame
// (drawLoopFrame) at 512 x 256, built twice from this one file: natively
// (build/bench/invite_frame_probe, the program's GL 1.1 on Mesa) and for the
// browser (build-web/bench/frame_probe.js, the gl11 layer over WebGL 2).
// run_frame_bench.mjs runs both on the same cores and compares them.
//
// Each frame is timed by one of these ways (FrameMode):
//   whole   the frame's calls, then a one-pixel read of the frame, which
//           waits until the frame is drawn: the whole frame time
//   issue   the same read first, untimed, so nothing is still being drawn;
//           then only the frame's calls: the drawing thread's own time to
//           give the frame (natively the program and Mesa's state work; in
//           the browser the program and the layer in wasm, Emscripten's GL
//           glue and the browser's WebGL calls on the page's thread)
// In the browser four more:
//   null    issue, with every WebGL call that returns nothing made into
//           nothing: the wasm and the glue alone
//   count   one whole frame with every WebGL call counted by name
//   wholeWithout  whole, with the WebGL calls named in
//           window.frameProbe.nullNames made into nothing: what those
//           calls cost the frame (the picture is then wrong, of course)
//   profile one frame with each draw, clear and copy timed alone, the
//           drawing waited for before and after it
//
// Native: invite_frame_probe [--frames N] [--times MS,MS,...]
// prints one JSON object: the renderer and, per moment and way, the time of
// each frame in ms. In the browser frame_probe.html loads it and the page
// calls probeFrames (below); the answers go to window.frameProbe.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/gl.h"
#include "base/gl_defaults.h"
#include "base/program_records.h"
#include "scene/demo_scene.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>

#include "gl11/gl11.h"
#include "platform/app.h"
#else
#include <unistd.h>

#include <chrono>

#include "platform/linux/offscreen_gl.h"
#endif

namespace {

constexpr int W = 512;
constexpr int H = 256;

enum FrameMode { whole = 0, issue = 1, null = 2, count = 3, wholeWithout = 4, profile = 5 };

std::unique_ptr<scene::DemoScene> probeScene;

double nowMs()
{
#if defined(__EMSCRIPTEN__)
    return emscripten_get_now();
#else
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
#endif
}

// Everything the frame gave is drawn once this returns.
void waitForFrame()
{
    unsigned char pixel[4];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}

void giveFrame(int32_t timeMs)
{
    scene::drawLoopFrame(*probeScene, W, H, timeMs);
#if defined(__EMSCRIPTEN__)
    // What the swap does in the browser: the layer's batched vertices drawn.
    gl11::flushPending();
#endif
}

// Times frames drawn at timeMs, each the same way.
std::vector<double> timeFrames(int32_t timeMs, int frames, FrameMode mode)
{
    // The first frames at a moment make the screen copies' storage.
    for (int i = 0; i < 3; ++i) giveFrame(timeMs);
    waitForFrame();
    std::vector<double> times;
    times.reserve(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        if (mode == whole) {
            const double t0 = nowMs();
            giveFrame(timeMs);
            waitForFrame();
            times.push_back(nowMs() - t0);
        } else {
            waitForFrame();
            const double t0 = nowMs();
            giveFrame(timeMs);
            times.push_back(nowMs() - t0);
        }
    }
    waitForFrame();
    return times;
}

}  // namespace

#if defined(__EMSCRIPTEN__)

namespace {

// The page (frame_probe.html) keeps the answers in window.frameProbe.
EM_JS(void, pageReady, (const char* error), {
    const gl = typeof GLctx === 'undefined' ? null : GLctx;
    let renderer = "";
    if (gl) {
        const info = gl.getExtension('WEBGL_debug_renderer_info');
        renderer = gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER);
    }
    window.frameProbe.ready(UTF8ToString(error), renderer);
});
EM_JS(void, handTimes, (const double* times, int n), {
    window.frameProbe.times = Array.from(HEAPF64.subarray(times >> 3, (times >> 3) + n));
});
// The WebGL calls that return nothing made into nothing (on), or given back:
// all of them, or only those named in window.frameProbe.nullNames.
EM_JS(void, nullWebGl, (int on), {
    const gl = GLctx;
    const only = window.frameProbe.nullNames || [];
    if (!on) {
        for (const name of window.frameProbe.replaced) delete gl[name];
        window.frameProbe.replaced = [];
        return;
    }
    const proto = Object.getPrototypeOf(gl);
    window.frameProbe.replaced = [];
    for (const name of Object.getOwnPropertyNames(proto)) {
        const d = Object.getOwnPropertyDescriptor(proto, name);
        if (typeof d.value !== 'function' || name === 'constructor' || /^(get|is|create|check)/.test(name)) continue;
        if (only.length && !only.includes(name)) continue;
        gl[name] = function () {};
        window.frameProbe.replaced.push(name);
    }
});
// Every WebGL call counted by name while on; the counts to the page when
// switched off.
EM_JS(void, countWebGl, (int on), {
    const gl = GLctx;
    if (!on) {
        for (const name of window.frameProbe.replaced) delete gl[name];
        window.frameProbe.replaced = [];
        window.frameProbe.calls = window.frameProbe.counting;
        return;
    }
    const counts = {};
    window.frameProbe.counting = counts;
    window.frameProbe.replaced = [];
    const proto = Object.getPrototypeOf(gl);
    for (const name of Object.getOwnPropertyNames(proto)) {
        const d = Object.getOwnPropertyDescriptor(proto, name);
        if (typeof d.value !== 'function' || name === 'constructor') continue;
        const real = d.value;
        window.frameProbe.replaced.push(name);
        gl[name] = function () {
            counts[name] = (counts[name] || 0) + 1;
            return real.apply(gl, arguments);
        };
    }
});

EM_JS(void, handLayerCounts, (double draws, double vertices), {
    window.frameProbe.layer = {draws, vertices};
});

// While on, each draw, clear and copy is timed alone: the drawing waited for
// before it and after it (a one-pixel read). The list of {call, ms} goes to
// window.frameProbe.profile when switched off.
EM_JS(void, profileWebGl, (int on), {
    const gl = GLctx;
    if (!on) {
        for (const name of window.frameProbe.replaced) delete gl[name];
        window.frameProbe.replaced = [];
        window.frameProbe.profile = window.frameProbe.profiling;
        return;
    }
    const list = [];
    window.frameProbe.profiling = list;
    window.frameProbe.replaced = [];
    const proto = Object.getPrototypeOf(gl);
    const pixel = new Uint8Array(4);
    const wait = () => proto.readPixels.call(gl, 0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
    let blend = false;
    const track = { enable: true, disable: false };
    for (const name of Object.keys(track)) {
        const real = proto[name];
        gl[name] = function (cap) {
            if (cap === gl.BLEND) blend = track[name];
            return real.apply(gl, arguments);
        };
        window.frameProbe.replaced.push(name);
    }
    for (const name of ['drawArrays', 'clear', 'copyTexSubImage2D', 'copyTexImage2D']) {
        const real = proto[name];
        gl[name] = function () {
            wait();
            const t0 = performance.now();
            real.apply(gl, arguments);
            wait();
            let what = name;
            if (name === 'drawArrays') what += ' ' + arguments[2] + ' vertices' + (blend ? ", blended" : "");
            list.push({ call: what, ms: performance.now() - t0 });
        };
        window.frameProbe.replaced.push(name);
    }
});

// The canvas's WebGL 2 context made as the program makes it.
const char* openCanvasContext()
{
    platform::AppConfig config;
    config.width = W;
    config.height = H;
    config.title = "frame probe";
    if (!platform::openWindow(config, platform::AppCallbacks{})) return platform::appFailure();
    return nullptr;
}

}  // namespace

// Draws frames frames at timeMs (ms of demo time) the way mode says; the
// times (ms) go to window.frameProbe.times, for count the calls to
// window.frameProbe.calls as well, with the layer's draws and vertices.
extern "C" EMSCRIPTEN_KEEPALIVE int probeFrames(int timeMs, int frames, int mode)
{
    if (!probeScene || frames <= 0 || mode < whole || mode > profile) return 0;
    std::vector<double> times;
    if (mode == count) {
        for (int i = 0; i < 3; ++i) giveFrame(timeMs);  // settled at this moment
        waitForFrame();
        gl11::takeCounters();
        countWebGl(1);
        const double t0 = nowMs();
        giveFrame(timeMs);
        waitForFrame();
        times.push_back(nowMs() - t0);
        countWebGl(0);
        const gl11::Counters c = gl11::takeCounters();
        handLayerCounts(static_cast<double>(c.draws), static_cast<double>(c.vertices));
    } else if (mode == profile) {
        for (int i = 0; i < 3; ++i) giveFrame(timeMs);
        waitForFrame();
        profileWebGl(1);
        const double t0 = nowMs();
        giveFrame(timeMs);
        waitForFrame();
        times.push_back(nowMs() - t0);
        profileWebGl(0);
    } else if (mode == null || mode == wholeWithout) {
        nullWebGl(1);
        times = timeFrames(timeMs, frames, mode == null ? issue : whole);
        nullWebGl(0);
    } else {
        times = timeFrames(timeMs, frames, static_cast<FrameMode>(mode));
    }
    handTimes(times.data(), static_cast<int>(times.size()));
    return static_cast<int>(times.size());
}

int main()
{
    if (const char* error = openCanvasContext()) {
        pageReady(error);
        return 1;
    }
    base::applyGlDefaults();
    base::setViewport(0, 0, W, H);
    probeScene = std::make_unique<scene::DemoScene>();
    probeScene->music.channel = 0;  // the probe sets the demo time itself
    pageReady("");
    return 0;
}

#else

int main(int argc, char** argv)
{
    int frames = 20;
    std::vector<int32_t> moments = {19800, 45000, 50000, 55000, 62000};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--times") == 0 && i + 1 < argc) {
            moments.clear();
            for (char* p = argv[++i]; *p != 0;) {
                char* end = nullptr;
                moments.push_back(static_cast<int32_t>(std::strtol(p, &end, 10)));
                if (end == p) break;
                p = *end == ',' ? end + 1 : end;
            }
        } else {
            std::fprintf(stderr, "usage: %s [--frames N] [--times MS,MS,...]\n", argv[0]);
            return 2;
        }
    }
    if (frames <= 0 || moments.empty()) {
        std::fprintf(stderr, "%s: no frames to draw\n", argv[0]);
        return 2;
    }
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    platform::OffscreenGl gl;
    // The scene reads data/ from the build folder.
    if (chdir(INVITE_BINARY_DIR) != 0 || !gl.open(W, H)) {
        std::fprintf(stderr, "%s: no GL context: %s\n", argv[0], gl.error());
        return 1;
    }
    base::applyGlDefaults();
    base::setViewport(0, 0, W, H);
    probeScene = std::make_unique<scene::DemoScene>();
    probeScene->music.channel = 0;
    std::printf("{\"renderer\": \"%s\", \"results\": [", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    const char* separator = "";
    for (const int32_t ms : moments) {
        for (const FrameMode mode : {whole, issue}) {
            const std::vector<double> times = timeFrames(ms, frames, mode);
            std::printf("%s\n{\"timeMs\": %d, \"mode\": \"%s\", \"times\": [", separator, ms,
                        mode == whole ? "whole" : "issue");
            for (size_t i = 0; i < times.size(); ++i) std::printf("%s%.4f", i == 0 ? "" : ", ", times[i]);
            std::printf("]}");
            separator = ",";
        }
    }
    std::printf("]}\n");
    probeScene.reset();
    gl.close();
    return 0;
}

#endif
