// Whole frames of the demo at chosen times, drawn by the program's own
// drawing code as the capture draws them, written as PNG files. Built twice:
// against Mesa's GL (demo frames through Mesa) and, with the drawing code
// compiled against the gl11 layer, through OpenGL ES 3 (demo frames through
// the layer); the second compares its frames with the first's.
//   gl11_demo_frames_mesa <folder>
//   gl11_demo_frames_layer <folder> <folder of Mesa's frames>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "capture/frame_timing.h"
#include "png/png_file.h"
#include "capture/scene_recorder.h"
#include "capture/soundtrack_capture.h"
#include "egl_pair.h"
#ifdef GL11_DEMO_THROUGH_LAYER
#include "gl11/gl11.h"
#endif

namespace {

struct Shot {
    const char* name;
    int32_t timeMs;
};

// The title, the models, the board with its blur, the chip, the letters and
// sparks, the orbit.
const Shot shots[] = {
    {"title_logo", 2000},     {"models_sky", 8000},   {"models_landing", 12000}, {"board_flyover", 19800},
    {"chip_closeup", 28000},  {"first_text", 45000},  {"letters", 52000},        {"second_text", 62000},
};

// Frames agree when at most fractionOff of their pixels differ by more than
// threshold levels in a channel.
constexpr int threshold = 8;
constexpr double fractionOff = 0.0005;  // 65 pixels of 512 x 256

constexpr int skipped = 77;  // what CTest takes as skipped

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [<folder of Mesa's frames>]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    EglPair contexts;
    if (!contexts.open(512, 256)) {
        std::printf("skipped: no headless OpenGL and OpenGL ES 3 contexts: %s\n", contexts.error().c_str());
        return skipped;
    }
#ifdef GL11_DEMO_THROUGH_LAYER
    contexts.useEs();
    gl11::Context* layer = gl11::createContext();
    gl11::makeCurrent(layer);
#else
    contexts.useReference();
#endif
    int failures = 0;
    {
        capture::SoundtrackCapture sound;
        capture::SceneRecorder recorder;
        std::string error;
        std::vector<int16_t> samples;
        if (!sound.open(error) || !recorder.build(512, 256, 0)) {
            std::fprintf(stderr, "the scene cannot be built: %s\n", error.c_str());
            return 1;
        }
        sound.follow(recorder.music());
        auto pullThrough = [&](int32_t t) {
            samples.clear();
            return sound.pullTo(capture::samplesThrough(t, capture::SoundtrackCapture::rate), samples, error);
        };
        pullThrough(0);
        recorder.drawFirst();
        for (const Shot& shot : shots) {
            if (!pullThrough(shot.timeMs)) {
                std::fprintf(stderr, "sound: %s\n", error.c_str());
                return 1;
            }
            // How long the frame takes, the read-back waiting for the drawing:
            // a figure to read, never judged.
            const auto start = std::chrono::steady_clock::now();
            recorder.drawFrame(shot.timeMs);
            png::Picture frame;
            recorder.readFrame(frame);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            std::printf("%-16s %6d ms: drawn and read in %.1f ms\n", shot.name, shot.timeMs, ms);
            const std::string path = folder + "/" + shot.name + ".png";
            if (!png::writePng(path.c_str(), frame, 3, error)) {
                std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
                return 1;
            }
            if (argc < 3) continue;
            png::Picture reference;
            const std::string referencePath = std::string(argv[2]) + "/" + shot.name + ".png";
            if (!png::readPng(referencePath.c_str(), reference, error) || reference.pixels.size() != frame.pixels.size()) {
                std::fprintf(stderr, "%s: %s\n", referencePath.c_str(), error.c_str());
                return 1;
            }
            long off = 0;
            int worst = 0;
            for (size_t p = 0; p < frame.pixels.size(); p += 4) {
                int d = 0;
                for (size_t k = 0; k < 3; ++k) d = std::max(d, std::abs(frame.pixels[p + k] - reference.pixels[p + k]));
                worst = std::max(worst, d);
                if (d > threshold) ++off;
            }
            const double fraction = static_cast<double>(off) / static_cast<double>(frame.pixels.size() / 4);
            const bool match = fraction <= fractionOff;
            std::printf("%-16s %6d ms: %.4f%% of the pixels off by more than %d (largest %d)%s\n", shot.name,
                        shot.timeMs, fraction * 100, threshold, worst, match ? "" : "  DIFFERS");
            failures += match ? 0 : 1;
        }
        recorder.destroy();
        sound.close();
    }
#ifdef GL11_DEMO_THROUGH_LAYER
    const gl11::Counters counters = gl11::takeCounters();
    std::printf("through the layer: %ld draws, %ld vertices for %zu frames\n", counters.draws, counters.vertices,
                std::size(shots) + 1);
    gl11::destroyContext(layer);
#endif
    return failures == 0 ? 0 : 1;
}
