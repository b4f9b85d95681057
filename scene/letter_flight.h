#pragma once

#include <cstdint>
#include <vector>

#include "base/vec3.h"
#include "models/model.h"
#include "timeline/captions.h"
#include "timeline/outline_font.h"

namespace scene {

// One glowing model4 per letter whose spark is running along its trace path.
void drawSparks(const std::vector<timeline::LetterRecord>& list, int32_t timeMs, const models::BoardModel& board, models::Model& spark);
// Letters fly from model5Pos to their places on the text plane before the camera.
void drawLetters(const std::vector<timeline::LetterRecord>& list, int32_t timeMs, base::Vec3 model5Pos, const models::BoardModel& board,
                 const timeline::OutlineFont& font);

}  // namespace scene
