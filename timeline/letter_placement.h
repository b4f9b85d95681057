#pragma once

#include <cstddef>
#include <cstdint>

#include "base/vec3.h"
#include "timeline/captions.h"

namespace timeline {

// Where sparks and flying letters stand, as pure functions of the demo time,
// the path lengths and the camera. Path distances are in doubled board units.

// How fast sparks run along their paths: doubled units per millisecond.
constexpr float sparkSpeed = 0.5f;
// A letter leaves this long after its spark has started.
constexpr float letterDelayMs = 200.0f;

// The trace path of letter k of the list: the list index wraps over the
// rows of the path grid (rows at least 1), spaces counted.
int32_t pathSlot(size_t k, int32_t rows);

// The distance the letter's spark has run at timeMs (negative before it starts).
float sparkDistance(const LetterRecord& letter, int32_t timeMs);
// A spark shows while it is on its path: not for spaces, from distance 0 and
// strictly before the path's end.
bool sparkShown(const LetterRecord& letter, float distance, float pathLength);
// The first of the spark's two moves, from a path point (Y, 0, X) and the
// board's texture width and extent; the board's own second move follows.
base::Vec3 sparkTranslation(base::Vec3 pathPoint, int32_t textureWidth, base::Vec3 boardExtent);
// The board's second move, shared by the board and its sparks.
constexpr base::Vec3 boardShift{-3.5f, 0.0f, -8.0f};

// The distance the letter's flight clock has run: the spark's, 200 ms later.
float letterDistance(const LetterRecord& letter, int32_t timeMs);
// A letter shows once its spark (started 200 ms before it) has covered the
// whole path: distance at least the path length, and never for a space.
bool letterShown(const LetterRecord& letter, float distance, float pathLength);
// Flight progress, 0 to 1 over the 500 ms after the letter leaves.
float flightWeight(float distance, float pathLength);

// Camera position in world space from a view matrix (column-major).
base::Vec3 cameraPosition(const float view[16]);
// The letter's place on the text plane 12 units before the camera: columns
// 0.5 apart with column 12 in the middle, rows 1 apart with row 4 in the
// middle (row 0 at +4).
base::Vec3 textPlaneTarget(const float view[16], int32_t row, int32_t column);
// On the way from start to target: the height follows w, the other two w^2,
// so a letter rises first and then swings over to its place.
base::Vec3 flightTranslation(base::Vec3 start, base::Vec3 target, float w);
// The view's rotation undone: the glyph's axes become the camera's.
void facingMatrix(const float view[16], float facing[16]);
// The rocking tilt about the letter's horizontal axis, 0.2 to 0.5 radians,
// period 2 pi / 0.004 ms, each column with its own phase.
float rockRadians(int32_t column, int32_t timeMs);

// Everything drawLetters needs for one letter.
struct LetterPose {
    bool shown = false;
    base::Vec3 translation;
    float facing[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float rockDegrees = 0;
};
LetterPose placeLetter(const LetterRecord& letter, int32_t timeMs, float pathLength, const float view[16],
                       base::Vec3 model5Pos);

}  // namespace timeline
