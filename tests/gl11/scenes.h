#pragma once

#include <cstdint>
#include <vector>

// Small drawings of the GL 1.1 the demo uses, each written once
// (scenes.inc) and compiled twice: against Mesa's own GL and GLU
// (mesa_scenes.cpp) and against the gl11 layer (layer_scenes.cpp).
constexpr int sceneSize = 128;

struct Scene {
    const char* name;
    void (*draw)();
};

// A sequence of calls and the errors GL reports after each.
struct ErrorCase {
    const char* name;
    std::vector<unsigned> (*run)();
};

namespace mesa {
extern const Scene scenes[];
extern const int sceneCount;
extern const ErrorCase errorCases[];
extern const int errorCaseCount;
std::vector<uint8_t> readFrame();
std::vector<double> queries();
}  // namespace mesa

namespace layer {
extern const Scene scenes[];
extern const int sceneCount;
extern const ErrorCase errorCases[];
extern const int errorCaseCount;
std::vector<uint8_t> readFrame();
std::vector<double> queries();
}  // namespace layer
