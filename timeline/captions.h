#pragma once

#include <cstdint>
#include <vector>

namespace timeline {

struct Caption {
    int32_t startMs;
    int32_t row;          // 0 at the top of the text plane
    const char* text;     // leading spaces place the line
};

struct LetterRecord {
    float spawnMs = 0;    // when the letter's spark starts
    char character = 0;
    int32_t row = 0;
    int32_t column = 0;
};

extern const Caption captionTable1[4];
extern const Caption captionTable2[5];

// Empties the list of letters, keeping its storage, and refills it from
// table 1 or 2 (the scene's list, rebuilt every frame the timeline names a
// table).
void buildLetters(int32_t table, std::vector<LetterRecord>& letters);

}  // namespace timeline
