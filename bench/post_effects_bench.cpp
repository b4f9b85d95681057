// Frame cost of the screen-space effects at the default 512 x 256 window:
// the depth-of-field (12 screen copies, 48 shifted quads, 23 bands) and the
// one-pixel closing blur (1 copy, 4 quads). Each iteration ends in glFinish,
// so the figure is whole frames of GL work, not queued commands.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/gl.h"
#include "base/gl_defaults.h"
#include "base/gl_scope.h"
#include "platform/linux/offscreen_gl.h"
#include "textures/post_effects.h"

namespace {

constexpr int W = 512;
constexpr int H = 256;

struct ScreenCopies {
    textures::Texture t[textures::screenCopyCount];
};

// One context and one set of copies for the whole run, in the state the
// frame draw hands the effects: a perspective camera looking down at the
// origin at about 30 degrees, a busy picture on the screen.
class EffectsBench {
public:
    EffectsBench()
    {
        if (!gl_.open(W, H)) {
            std::fprintf(stderr, "no GL context: %s\n", gl_.error());
            return;
        }
        copies_ = std::make_unique<ScreenCopies>();
        viewport_ = base::setViewport(0, 0, W, H);
        glClearColor(0, 0, 0, 0);
        glEnable(GL_DEPTH_TEST);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45, 4.0 / 3.0, 0.1, 1000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(12, 8, 12, 0, 0, 0, 0, 1, 0);
        renderer_ = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    }
    ~EffectsBench()
    {
        copies_.reset();
        gl_.close();
    }

    bool ready() const { return copies_ != nullptr; }
    const char* renderer() const { return renderer_ != nullptr ? renderer_ : "?"; }
    textures::Texture (&copies())[textures::screenCopyCount] { return copies_->t; }
    const base::Viewport& viewport() const { return viewport_; }

    // A fresh busy frame, so each iteration blurs a picture with detail.
    void paintFrame()
    {
        glPushAttrib(GL_ENABLE_BIT);
        glDisable(GL_DEPTH_TEST);
        {
            base::PixelSpaceGuard pixels(W, H);
            glRasterPos2i(0, 0);
            glDrawPixels(W, H, GL_RGBA, GL_UNSIGNED_BYTE, picture_.data());
        }
        glPopAttrib();
    }

private:
    static std::vector<uint32_t> makePicture()
    {
        std::vector<uint32_t> p(static_cast<size_t>(W * H));
        uint32_t state = 1;
        for (uint32_t& word : p) {
            state = state * 1664525u + 1013904223u;
            word = state | 0xff000000u;
        }
        return p;
    }

    platform::OffscreenGl gl_;
    std::unique_ptr<ScreenCopies> copies_;
    const char* renderer_ = nullptr;
    base::Viewport viewport_;
    std::vector<uint32_t> picture_ = makePicture();
};

EffectsBench& bench()
{
    static EffectsBench instance;
    return instance;
}

template <typename Work>
void runFrames(benchmark::State& state, Work work)
{
    EffectsBench& b = bench();
    if (!b.ready()) {
        state.SkipWithError("no GL context");
        return;
    }
    state.SetLabel(b.renderer());
    // The first frame makes the copies' storage; keep it out of the figures.
    b.paintFrame();
    work(b);
    glFinish();
    for (auto _ : state) {
        b.paintFrame();
        work(b);
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Only the picture upload each iteration starts with: subtract it from the others.
void BM_PaintFrameOnly(benchmark::State& state)
{
    runFrames(state, [](EffectsBench&) {});
}

void BM_BlurChain12(benchmark::State& state)
{
    runFrames(state, [](EffectsBench& b) { textures::buildBlurChain(b.copies(), 12, b.viewport()); });
}

void BM_FocusBlur(benchmark::State& state)
{
    runFrames(state, [](EffectsBench& b) {
        textures::buildBlurChain(b.copies(), 12, b.viewport());
        textures::composeFocusBlur(b.copies(), b.viewport());
    });
}

// The same GL work as the frame draw's closing blur: one copy, four quads.
void BM_ClosingBlur(benchmark::State& state)
{
    runFrames(state, [](EffectsBench& b) { textures::buildBlurChain(b.copies(), 1, b.viewport()); });
}

// The heaviest frame: the depth-of-field, then the closing blur.
void BM_FocusAndClosingBlur(benchmark::State& state)
{
    runFrames(state, [](EffectsBench& b) {
        textures::buildBlurChain(b.copies(), 12, b.viewport());
        textures::composeFocusBlur(b.copies(), b.viewport());
        textures::buildBlurChain(b.copies(), 1, b.viewport());
    });
}

BENCHMARK(BM_PaintFrameOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlurChain12)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FocusBlur)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClosingBlur)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FocusAndClosingBlur)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
