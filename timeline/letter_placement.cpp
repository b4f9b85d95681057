/*
 * Works out where each caption letter and its spark are from the time alone, keeping nothing
 * between frames. A spark covers its path at sparkSpeed; its letter runs the same clock
 * letterDelayMs later and appears once that distance reaches the path's length. From then on
 * placeLetter blends it from the model's position to its cell on a plane fixed before the camera,
 * turned to face the viewer and rocking.
 */
#include "timeline/letter_placement.h"

#include <algorithm>
#include <cmath>

namespace timeline {

namespace {

constexpr float radiansToDegrees = 57.29577951308232f;

// The spark's first move relative to the board's placement (-10.2, 0, 17.5):
// -48.2 = -10.2 - 27.8 - 10.2 and -8.5 = 17.5 - 43.5 + 17.5.
constexpr float sparkOffsetX = -48.2f;
constexpr float sparkOffsetZ = -8.5f;

// The text plane before the camera.
constexpr float planeDistance = 12.0f;
constexpr float columnSpacing = 0.5f;
// Column 12 lies on the view axis; column 0 is 6 units to its left.
constexpr float middleColumn = 12.0f;
constexpr float middleRow = 4.0f;

}  // namespace

// Deals indices out in turn: with 4 rows, k = 9 gets slot 1. rows must be above 0.
int32_t pathSlot(size_t k, int32_t rows)
{
    return static_cast<int32_t>(k % static_cast<size_t>(rows));
}

float sparkDistance(const LetterRecord& letter, int32_t timeMs)
{
    return (static_cast<float>(timeMs) - letter.spawnMs) * sparkSpeed;
}

bool sparkShown(const LetterRecord& letter, float distance, float pathLength)
{
    // Negative distance means the spark has not started yet; spaces only position the text.
    return letter.character != ' ' && distance >= 0.0f && distance < pathLength;
}

base::Vec3 sparkTranslation(base::Vec3 pathPoint, int32_t textureWidth, base::Vec3 boardExtent)
{
    // A coordinate equal to textureWidth maps to a quarter of the board's extent, before the
    // offset. textureWidth must not be 0.
    const float s = 1.0f / static_cast<float>(textureWidth);
    return {pathPoint.x * s * boardExtent.x / 4.0f + sparkOffsetX, pathPoint.y * s * boardExtent.y / 4.0f,
            pathPoint.z * s * boardExtent.z / 4.0f + sparkOffsetZ};
}

float letterDistance(const LetterRecord& letter, int32_t timeMs)
{
    return (static_cast<float>(timeMs) - (letter.spawnMs + letterDelayMs)) * sparkSpeed;
}

bool letterShown(const LetterRecord& letter, float distance, float pathLength)
{
    return letter.character != ' ' && distance >= 0.0f && distance >= pathLength;
}

float flightWeight(float distance, float pathLength)
{
    // 0.04 x 0.1 per doubled unit: 250 units, 500 ms, from leaving to arriving.
    return std::clamp((distance - pathLength) * 0.04f * 0.1f, 0.0f, 1.0f);
}

// Inverts the view as -(transposed rotation) * translation, which holds only while the matrix has
// no scale or shear.
base::Vec3 cameraPosition(const float view[16])
{
    const float* m = view;
    return {-(m[12] * m[0] + m[13] * m[1] + m[14] * m[2]), -(m[12] * m[4] + m[13] * m[5] + m[14] * m[6]),
            -(m[12] * m[8] + m[13] * m[9] + m[14] * m[10])};
}

base::Vec3 textPlaneTarget(const float view[16], int32_t row, int32_t column)
{
    const float* m = view;
    // The rows of the view's rotation are the camera's axes in world space. Row 1, column 14 ends
    // up 1 right, 3 up and 12 ahead.
    const base::Vec3 right{m[0], m[4], m[8]};
    const base::Vec3 up{m[1], m[5], m[9]};
    const base::Vec3 back{m[2], m[6], m[10]};
    const float across = static_cast<float>(column) * columnSpacing - middleColumn * columnSpacing;
    const float high = middleRow - static_cast<float>(row);
    return cameraPosition(view) + right * across + up * high - back * planeDistance;
}

base::Vec3 flightTranslation(base::Vec3 start, base::Vec3 target, float w)
{
    // Squaring makes x and z lag behind y, which bends the flight: at w = 0.5 a letter has gone
    // half the way in y but a quarter in x and z.
    const float w2 = w * w;
    return {start.x + w2 * (target.x - start.x), start.y + w * (target.y - start.y), start.z + w2 * (target.z - start.z)};
}

// The transposed rotation cancels the view's own, so the letter stays upright to the viewer;
// translation is left at zero because the pose carries it separately.
void facingMatrix(const float view[16], float facing[16])
{
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) facing[column * 4 + row] = view[row * 4 + column];
        facing[column * 4 + 3] = 0.0f;
    }
    facing[12] = facing[13] = facing[14] = 0.0f;
    facing[15] = 1.0f;
}

float rockRadians(int32_t column, int32_t timeMs)
{
    const float phase = static_cast<float>(column) * 1234.567f + static_cast<float>(timeMs) * 0.004f;
    // Swings between 0.2 and 0.5 radians, about 11 to 29 degrees; the column term puts neighbours
    // out of step.
    return 0.2f + 0.3f * (std::sin(phase) + 1.0f) / 2.0f;
}

LetterPose placeLetter(const LetterRecord& letter, int32_t timeMs, float pathLength, const float view[16],
                       base::Vec3 model5Pos)
{
    LetterPose pose;
    const float d = letterDistance(letter, timeMs);
    if (!letterShown(letter, d, pathLength)) return pose;
    pose.shown = true;
    const float w = flightWeight(d, pathLength);
    pose.translation = flightTranslation(model5Pos, textPlaneTarget(view, letter.row, letter.column), w);
    facingMatrix(view, pose.facing);
    pose.rockDegrees = rockRadians(letter.column, timeMs) * radiansToDegrees;
    return pose;
}

}  // namespace timeline
