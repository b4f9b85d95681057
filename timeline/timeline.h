#pragma once

#include <cstdint>

#include "base/vec3.h"

namespace timeline {

// What one frame shows, as a pure function of demo time.
struct TimelineState {
    base::Vec3 eye;
    base::Vec3 target;
    base::Vec3 model1Pos;
    float model1Turn[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    base::Vec3 model3Pos;
    float model3Turn[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool model3Follows = false;
    base::Vec3 model5Pos;
    float model5Turn[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool model5Follows = false;
    float greyAlpha = 0;
    float logoAlpha = 0;
    float logoTitledAlpha = 0;
    bool showOverlay = false;
    bool showSky = false;
    bool showBoard = false;
    bool showModel1 = false;
    bool showModel3 = false;
    bool showModel5 = false;
    bool skySpin = false;
    float phaseTime = 0;
    int32_t captionTable = 0;   // 0: leave the letters alone; 1 or 2: rebuild from that table
};

// h is model3's height (its extent.y), where model1 lands.
TimelineState evaluateTimeline(int32_t timeMs, float h);

}  // namespace timeline
