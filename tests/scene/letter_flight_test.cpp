/*
 * Follows a caption letter from its spark on the board to its place before the camera, first as
 * plain arithmetic and then as drawn pixels. A spark runs along a path of the trace tables; when
 * it has arrived the letter leaves the chip and flies to a text plane that is found anew from the
 * view matrix. The arithmetic tests use a fixed path length and a camera built here, so expected
 * times and places can be worked out by hand. The caption tests repeat the journey with the real
 * tables, and the GL tests draw it, project the expected world points to window pixels and count
 * lit pixels around them. Within those, the camera has to be set before anything is drawn, since
 * the drawing reads the current view.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "models/model.h"
#include "base/gl.h"
#include "scene/camera_lights.h"
#include "tests/support/gl_test_context.h"
#include "timeline/captions.h"
#include "scene/letter_flight.h"
#include "timeline/letter_placement.h"
#include "models/trace_paths.h"
#include "models/trace_tables.h"

namespace {

base::Vec3 cross(base::Vec3 a, base::Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(base::Vec3 a, base::Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The vector must not have zero length, as its length is divided by.
base::Vec3 unit(base::Vec3 a) { return a * (1.0f / std::sqrt(dot(a, a))); }

// The view matrix of a look-at camera, column-major, built the way the
// frame's look-at builds it.
struct View {
    // Element m[4 * c + r] is row r, column c, the layout glLoadMatrixf takes.
    float m[16];
    base::Vec3 right, up, back, eye;
};

// The camera looks along minus back, so right comes from the world's up crossed with back. A view
// straight up or down makes that cross product zero and unit() would divide by zero; eye and
// target must therefore differ in x or z.
View lookAt(base::Vec3 eye, base::Vec3 target)
{
    View v{};
    v.eye = eye;
    v.back = unit(eye - target);
    v.right = unit(cross({0, 1, 0}, v.back));
    v.up = cross(v.back, v.right);
    const base::Vec3 rows[3] = {v.right, v.up, v.back};
    for (int r = 0; r < 3; ++r) {
        v.m[0 + r] = rows[r].x;
        v.m[4 + r] = rows[r].y;
        v.m[8 + r] = rows[r].z;
        // The translation is the eye turned into camera axes and negated, so the eye itself maps
        // to the origin.
        v.m[12 + r] = -dot(rows[r], eye);
    }
    v.m[15] = 1;
    return v;
}

// Gives what multiplying by v.m gives, but from the axes and the eye, so a mistake in the matrix
// layout cannot hide itself. Points in front of the camera come out with negative z.
base::Vec3 toEye(const View& v, base::Vec3 p)
{
    return {dot(v.right, p - v.eye), dot(v.up, p - v.eye), dot(v.back, p - v.eye)};
}

void expectNear(base::Vec3 a, base::Vec3 b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The "H" of "        Hi there!": column 8 of a line due at 34 s, a quarter
// second per column; its path is 330 doubled units long in these fixtures.
timeline::LetterRecord letterH() { return {34000.0f + 8.0f * 249.999985f, 'H', 0, 8}; }
// At half a unit per millisecond the spark needs 660 ms for this path, so the H's spark arrives at
// 36660 ms and the letter leaves 200 ms later.
constexpr float pathH = 330.0f;
constexpr base::Vec3 model5Pos{1.5f, 2.0f, -3.0f};

const View orbit = lookAt({14.0f, 6.0f, -9.0f}, {0.0f, 1.0f, 0.0f});

// The letters of the first caption table, as the scene builds them.
std::vector<timeline::LetterRecord> firstTable()
{
    std::vector<timeline::LetterRecord> letters;
    timeline::buildLetters(1, letters);
    return letters;
}

}  // namespace

TEST(Sparks, RunHalfAUnitPerMillisecondFromTheSpawnTime)
{
    const timeline::LetterRecord h = letterH();
    // The sum is a hair under 36000, by about 0.0001, but floats of this size lie 1/256 apart, so
    // it rounds to 36000 exactly.
    EXPECT_FLOAT_EQ(h.spawnMs, 36000.0f);
    EXPECT_FLOAT_EQ(timeline::sparkDistance(h, 36000), 0.0f);
    EXPECT_FLOAT_EQ(timeline::sparkDistance(h, 36100), 50.0f);
    // A negative distance means the spark has not started; sparkShown relies on that sign.
    EXPECT_LT(timeline::sparkDistance(h, 35999), 0.0f);
}

// The spark shows from distance 0 inclusive to the path length exclusive, and a space has no spark
// at any distance.
TEST(Sparks, ShowOnlyWhileOnTheirPath)
{
    const struct {
        char character;
        float distance;
        bool shown;
    } cases[] = {
        {'H', -0.5f, false}, {'H', 0.0f, true}, {'H', 165.0f, true}, {'H', pathH - 0.01f, true},
        {'H', pathH, false},  // the bound is strict
        {'H', pathH + 1.0f, false}, {' ', 165.0f, false},
    };
    for (const auto& c : cases) {
        const timeline::LetterRecord letter{0.0f, c.character, 0, 0};
        EXPECT_EQ(timeline::sparkShown(letter, c.distance, pathH), c.shown) << c.character << " at " << c.distance;
    }
}

TEST(Sparks, StandOnTheBoardWhereThePathPointIs)
{
    // Doubled path points (Y, 0, X) scale by extent / 4096 and shift with the board.
    const base::Vec3 extent{139.9f, 3.0f, 209.2f};
    expectNear(timeline::sparkTranslation({0, 0, 0}, 1024, extent), {-48.2f, 0, -8.5f}, 1e-5f);
    // 4096 doubled units span the whole extent, so the point moves by 139.9 in world x: the path
    // point's first coordinate goes to x and its third to z.
    expectNear(timeline::sparkTranslation({4096, 0, 0}, 1024, extent), {139.9f - 48.2f, 0, -8.5f}, 1e-4f);
    expectNear(timeline::sparkTranslation({0, 0, 4096}, 1024, extent), {-48.2f, 0, 209.2f - 8.5f}, 1e-4f);
    // The chip's pins, doubled (X, Y) = (323, 1514), land on the world origin
    // where the letters start.
    expectNear(timeline::sparkTranslation({1514, 0, 323}, 1024, extent) + timeline::boardShift, {0, 0, 0}, 0.02f);
    // A spark halfway along a trace stands halfway between its ends.
    const base::Vec3 a{1438, 0, 264}, b{1590, 0, 382};
    // The mapping is a scale and a shift, so it must keep midpoints; a rounding or a jump inside
    // it would show here.
    const base::Vec3 mid = timeline::sparkTranslation((a + b) * 0.5f, 1024, extent);
    expectNear(mid, (timeline::sparkTranslation(a, 1024, extent) + timeline::sparkTranslation(b, 1024, extent)) * 0.5f, 1e-4f);
}

TEST(LetterFlight, WaitsUntilItsSparkHasArrived)
{
    const timeline::LetterRecord h = letterH();
    // Shown from spawn + 200 ms + twice the path length: 36860 ms.
    for (int32_t t : {30000, 36000, 36200, 36500, 36859}) {
        EXPECT_FALSE(timeline::placeLetter(h, t, pathH, orbit.m, model5Pos).shown) << t;
    }
    const timeline::LetterPose leaving = timeline::placeLetter(h, 36860, pathH, orbit.m, model5Pos);
    ASSERT_TRUE(leaving.shown);
    // 660 ms after the 200 ms wait, at half a unit per millisecond, is 330: the first instant at
    // which the letter's distance reaches the path length. Here the bound is inclusive, while the
    // spark's is strict.
    EXPECT_FLOAT_EQ(timeline::letterDistance(h, 36860), pathH);
    EXPECT_EQ(timeline::flightWeight(pathH, pathH), 0.0f);
    // Exact equality is meant: with a flight weight of 0 the pose has to be the start itself, not
    // a point close to it.
    EXPECT_TRUE(leaving.translation == model5Pos);
}

TEST(LetterFlight, ArrivesOnTheTextPlaneHalfASecondLater)
{
    const timeline::LetterRecord middleTop{36000.0f, 'X', 0, 12};
    // The flight covers 250 units beyond the path length, which at half a unit per millisecond
    // takes 500 ms.
    const timeline::LetterPose pose = timeline::placeLetter(middleTop, 36860 + 500, pathH, orbit.m, model5Pos);
    ASSERT_TRUE(pose.shown);
    // Row 0 is 4 up, column 12 in the middle, 12 before the camera.
    expectNear(pose.translation, orbit.eye + orbit.up * 4.0f - orbit.back * 12.0f, 1e-4f);
    // The same point in camera axes, which also checks the sign of the depth: 12 in front is z =
    // -12.
    expectNear(toEye(orbit, pose.translation), {0.0f, 4.0f, -12.0f}, 1e-4f);
    // And stays there.
    expectNear(timeline::placeLetter(middleTop, 40000, pathH, orbit.m, model5Pos).translation, pose.translation, 1e-6f);
}

TEST(LetterFlight, RisesFirstThenSwingsOver)
{
    const timeline::LetterRecord h = letterH();
    const base::Vec3 target = timeline::textPlaneTarget(orbit.m, h.row, h.column);
    // The weight w is the distance past the path's end over 250. After 100 ms that is 50 / 250 =
    // 0.2, and from 500 ms on it stays at 1.
    const struct {
        int32_t timeMs;
        float w;
    } cases[] = {{36860, 0.0f}, {36860 + 100, 0.2f}, {36860 + 250, 0.5f}, {36860 + 400, 0.8f}, {36860 + 500, 1.0f},
                 {36860 + 5000, 1.0f}};
    for (const auto& c : cases) {
        const timeline::LetterPose pose = timeline::placeLetter(h, c.timeMs, pathH, orbit.m, model5Pos);
        ASSERT_TRUE(pose.shown);
        // Height follows w while x and z follow its square. Halfway, at w = 0.5, the letter has
        // made half its climb but only a quarter of its way across.
        const base::Vec3 expected{model5Pos.x + c.w * c.w * (target.x - model5Pos.x),
                            model5Pos.y + c.w * (target.y - model5Pos.y),
                            model5Pos.z + c.w * c.w * (target.z - model5Pos.z)};
        expectNear(pose.translation, expected, 1e-4f);
    }
}

TEST(LetterFlight, TextPlaneIsSquareToTheCamera)
{
    const View cameras[] = {lookAt({0, 3, 20}, {0, 0, 0}), orbit, lookAt({-30, 25, 5}, {2, -1, 4})};
    // A column is half a unit wide and counted from column 12, a row one unit high and counted
    // from row 4. Row 7, column 15 gives x = (15 - 12) / 2 = 1.5 and y = 4 - 7 = -3.
    const struct {
        int32_t row, column;
        base::Vec3 inEye;
    } cases[] = {{0, 0, {-6, 4, -12}}, {0, 12, {0, 4, -12}}, {4, 12, {0, 0, -12}}, {8, 24, {6, -4, -12}},
                 {7, 15, {1.5f, -3, -12}}};
    for (const View& v : cameras) {
        // The eye has to be recovered from the matrix alone, as placeLetter gets no other word of
        // the camera.
        expectNear(timeline::cameraPosition(v.m), v.eye, 1e-4f);
        for (const auto& c : cases) expectNear(toEye(v, timeline::textPlaneTarget(v.m, c.row, c.column)), c.inEye, 1e-4f);
    }
}

// For a pure rotation the inverse is the transpose, so the facing matrix cancels the view's
// turning and leaves the letter square to the screen.
TEST(LetterFlight, FacesTheCamera)
{
    float facing[16];
    timeline::facingMatrix(orbit.m, facing);
    // The view's rotation times the facing matrix is the identity.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            float sum = 0;
            // Row r of the view times column c of the facing matrix, both stored column by column.
            for (int k = 0; k < 3; ++k) sum += orbit.m[k * 4 + r] * facing[c * 4 + k];
            EXPECT_NEAR(sum, r == c ? 1.0f : 0.0f, 1e-5f);
        }
    }
    // No translation and no projective part: the letter's place comes from the pose's translation
    // alone.
    for (int i : {3, 7, 11, 12, 13, 14}) EXPECT_EQ(facing[i], 0.0f);
    EXPECT_EQ(facing[15], 1.0f);
}

TEST(LetterFlight, RocksBetweenTwoTenthsAndHalfARadian)
{
    // Both start outside the range on the far side, so the checks after the loops also prove that
    // the rock really reaches its two ends.
    float low = 1, high = 0;
    for (int32_t column = 0; column < 25; ++column) {
        for (int32_t t = 36000; t < 40000; t += 7) {
            const float a = timeline::rockRadians(column, t);
            low = std::fmin(low, a);
            high = std::fmax(high, a);
            EXPECT_GE(a, 0.2f);
            EXPECT_LE(a, 0.5f);
        }
    }
    EXPECT_LT(low, 0.201f);
    EXPECT_GT(high, 0.499f);
    // One rock takes 2 pi / 0.004 ms, about 1571 ms.
    for (int32_t column = 0; column < 4; ++column) {
        EXPECT_NEAR(timeline::rockRadians(column, 38000), timeline::rockRadians(column, 38000 + 1571), 1e-3f);
        // Half a period on the angle must differ, otherwise a rock of twice the speed would pass
        // the check above as well.
        EXPECT_GT(std::fabs(timeline::rockRadians(column, 38000) - timeline::rockRadians(column, 38000 + 785)), 1e-3f);
    }
    // Columns rock out of step.
    EXPECT_GT(std::fabs(timeline::rockRadians(8, 38000) - timeline::rockRadians(9, 38000)), 0.01f);
    const timeline::LetterPose pose = timeline::placeLetter(letterH(), 38000, pathH, orbit.m, model5Pos);
    // The pose carries degrees, the unit glRotatef takes, while rockRadians gives radians.
    EXPECT_NEAR(pose.rockDegrees, timeline::rockRadians(8, 38000) * 180.0f / 3.14159265f, 1e-4f);
}

TEST(LetterFlight, SpacesNeverShow)
{
    // The times are the start of a flight, its end and long after it, when a letter with this
    // spawn time would show.
    const timeline::LetterRecord space{36000.0f, ' ', 0, 3};
    for (int32_t t : {36860, 37360, 60000}) EXPECT_FALSE(timeline::placeLetter(space, t, pathH, orbit.m, model5Pos).shown);
}

namespace {

float lengthOf(int32_t p) { return models::pathLength(models::tracePointTable(), models::tracePathGrid(), p); }
base::Vec3 pointOf(int32_t p, float d) { return models::pointAtDistance(models::tracePointTable(), models::tracePathGrid(), p, d); }

// A board the size the model file gives it: the chip's pins on the origin.
constexpr base::Vec3 boardExtent{139.9f, 4.0f, 209.2f};
constexpr int32_t textureWidth = 1024;

// Uses the same extent and texture width that the spark drawing test gives its board; the two must
// agree or the expected pixels would miss the spark.
base::Vec3 sparkInWorld(base::Vec3 pathPoint) { return timeline::sparkTranslation(pathPoint, textureWidth, boardExtent) + timeline::boardShift; }

// Where the board shows trace point i: doubled (X, Y), the points of paths 5
// to 7 one texture width left, at (Y E.x / 4096 - 51.7, 0, X E.z / 4096 - 16.5).
base::Vec3 tracePointInWorld(int32_t i)
{
    const int32_t shifted[] = {55, 56, 59, 66, 67, 68, 135, 137, 139, 148, 149, 150, 151, 152};
    const base::IntPairTable points = models::tracePointTable();
    float x = 2.0f * static_cast<float>(points.first(i));
    // Each index stands in the list once, so a listed point moves left by 1024 exactly once and
    // the others stay.
    for (int32_t s : shifted) x -= s == i ? 1024.0f : 0.0f;
    const float y = 2.0f * static_cast<float>(points.second(i));
    // Worked out without sparkTranslation, so that the sparks are checked against a second
    // derivation. The point's Y becomes world x and its X becomes world z.
    return {y * boardExtent.x / 4096.0f - 51.7f, 0.0f, x * boardExtent.z / 4096.0f - 16.5f};
}

// Distance in the board plane from q to the trace that path p follows.
float offPath(int32_t p, base::Vec3 q)
{
    const base::IntGrid grid = models::tracePathGrid();
    float nearest = 1e30f;
    // A row of the grid holds point indices and ends at a negative entry or at the last column. A
    // path with fewer than two points would leave the distance at 1e30.
    for (int32_t j = 1; j < grid.columns && grid.at(p, j) >= 0; ++j) {
        const base::Vec3 a = tracePointInWorld(grid.at(p, j - 1)), b = tracePointInWorld(grid.at(p, j));
        const base::Vec3 ab = b - a, aq = q - a;
        // How far along the segment from a to b the foot of the perpendicular from q lies, as a
        // fraction.
        float t = (aq.x * ab.x + aq.z * ab.z) / (ab.x * ab.x + ab.z * ab.z);
        // Beyond either end the nearest point is that end itself, so the fraction is held between
        // 0 and 1.
        t = std::fmin(1.0f, std::fmax(0.0f, t));
        nearest = std::fmin(nearest, std::hypot(q.x - (a.x + t * ab.x), q.z - (a.z + t * ab.z)));
    }
    return nearest;
}

}  // namespace

// The slot counts every record, spaces included: letter 8 wraps round to path 0, and letter 19
// takes 19 - 16 = 3.
TEST(CaptionFlight, LetterKTakesPathKModEight)
{
    const std::vector<timeline::LetterRecord> letters = firstTable();
    // An assertion, not an expectation, because the indices below would otherwise run past the end
    // of a short table.
    ASSERT_GT(letters.size(), 20u);
    EXPECT_EQ(letters[8].character, 'H');
    EXPECT_EQ(timeline::pathSlot(8, 8), 0);
    // The spaces before "We're" take their slots: its W is letter 19, path 3.
    EXPECT_EQ(letters[19].character, 'W');
    EXPECT_EQ(timeline::pathSlot(19, 8), 3);
    EXPECT_EQ(timeline::pathSlot(16, 8), 0);
}

TEST(CaptionFlight, NothingBeforeThirtySixSeconds)
{
    const std::vector<timeline::LetterRecord> letters = firstTable();
    // The first line is due at 34 s, but its eight leading spaces use up 8 * 250 ms without
    // showing anything, so the H at 36000 ms is the first sign of a caption.
    for (int32_t t = 33500; t < 36000; t += 25) {
        for (size_t k = 0; k < letters.size(); ++k) {
            const timeline::LetterRecord& letter = letters[k];
            const float length = lengthOf(timeline::pathSlot(k, 8));
            EXPECT_FALSE(timeline::sparkShown(letter, timeline::sparkDistance(letter, t), length)) << k << " at " << t;
            EXPECT_FALSE(timeline::placeLetter(letter, t, length, orbit.m, model5Pos).shown) << k << " at " << t;
        }
    }
}

TEST(CaptionFlight, TheFirstLetterFliesAtAbout36860Ms)
{
    const std::vector<timeline::LetterRecord> letters = firstTable();
    const timeline::LetterRecord& h = letters[8];
    const float length = lengthOf(0);   // about 330.36
    EXPECT_TRUE(timeline::sparkShown(h, timeline::sparkDistance(h, 36000), length));
    EXPECT_TRUE(timeline::sparkShown(h, timeline::sparkDistance(h, 36660), length));
    // At 36660 ms the spark has run 330.0 units, still short of about 330.36; one millisecond
    // later it has run 330.5 and is past the end.
    EXPECT_FALSE(timeline::sparkShown(h, timeline::sparkDistance(h, 36661), length));   // arrived
    EXPECT_FALSE(timeline::placeLetter(h, 36860, length, orbit.m, model5Pos).shown);
    const timeline::LetterPose leaving = timeline::placeLetter(h, 36861, length, orbit.m, model5Pos);
    ASSERT_TRUE(leaving.shown);
    // The letter is already 0.14 units into its 250 at this millisecond, so it lies close to the
    // start but not exactly on it, hence the wider tolerance.
    expectNear(leaving.translation, model5Pos, 0.01f);
    const base::Vec3 target = timeline::textPlaneTarget(orbit.m, 0, 8);
    expectNear(timeline::placeLetter(h, 37361, length, orbit.m, model5Pos).translation, target, 1e-4f);
    // At 37300 ms the weight is (550 - 330.36) / 250, about 0.88, so the letter is still short of
    // its place.
    EXPECT_GT(std::fabs(timeline::placeLetter(h, 37300, length, orbit.m, model5Pos).translation.x - target.x), 1e-3f);
    expectNear(toEye(orbit, target), {-2.0f, 4.0f, -12.0f}, 1e-4f);
}

TEST(CaptionFlight, SparksRunAlongTheirTracesIntoTheChip)
{
    const std::vector<timeline::LetterRecord> letters = firstTable();
    for (int32_t t = 36000; t < 45000; t += 97) {
        for (size_t k = 0; k < letters.size(); ++k) {
            const timeline::LetterRecord& letter = letters[k];
            const int32_t p = timeline::pathSlot(k, 8);
            const float d = timeline::sparkDistance(letter, t);
            if (!timeline::sparkShown(letter, d, lengthOf(p))) continue;
            // Compares the distance-to-point walk along the path with the trace's own segments: a
            // spark cutting a corner or missing the shifted points would leave the line.
            EXPECT_LT(offPath(p, sparkInWorld(pointOf(p, d))), 0.005f) << k << " at " << t;
        }
    }
    // Every path ends on the chip's pins around the world origin, where the
    // letters rise from.
    for (int32_t p = 0; p < 8; ++p) {
        // Stops just short of the full length, the last stretch on which a spark still shows.
        const base::Vec3 end = sparkInWorld(pointOf(p, lengthOf(p) - 0.01f));
        EXPECT_LT(std::fabs(end.x), 2.8f) << p;
        EXPECT_LT(std::fabs(end.z), 3.1f) << p;
        EXPECT_GT(std::fabs(end.z), 2.9f) << p;   // two rows of pins, either side
    }
}

namespace {

// The frame's projection and its two camera-fixed lights, then the camera.
void frameCamera(const View& v)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The 4:3 aspect is kept although the frame read back is 512 by 256; project() has to use the
    // same figures.
    gluPerspective(45.0, 4.0 / 3.0, 0.1, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    // OpenGL transforms a light's position by the modelview matrix current when it is set. Under
    // the identity the lights stay fixed to the camera; set after the view is loaded, they would
    // stand still in the world.
    scene::setCameraLights();
    glLoadMatrixf(v.m);
}

// Window pixel of a world point under frameCamera.
struct Pixel {
    float x, y;
};
// Holds only for points in front of the camera. Row 0, column 8 is (-2, 4, -12) in camera axes,
// and with f about 2.414 it lands near pixel (178.7, 231.0). Rows count from the bottom, as
// glReadPixels delivers them.
Pixel project(const View& v, base::Vec3 p)
{
    const base::Vec3 e = toEye(v, p);
    const float f = 1.0f / std::tan(22.5f * 3.14159265f / 180.0f);
    return {256.0f * (1.0f + f / (4.0f / 3.0f) * e.x / -e.z), 128.0f * (1.0f + f * e.y / -e.z)};
}

struct Frame {
    std::vector<unsigned char> rgb = std::vector<unsigned char>(512 * 256 * 3);
    void read()
    {
        // Packs the rows without padding, whatever alignment was set before, as at() assumes.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 512, 256, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    }
    // Does no range check: x must lie in 0 to 511 and y in 0 to 255.
    const unsigned char* at(int x, int y) const { return &rgb[static_cast<size_t>((y * 512 + x) * 3)]; }
    // Lit pixels in the square of half-size r around p, and all over.
    int litNear(Pixel p, int r) const
    {
        int n = 0;
        // Clamped to the frame, so a square partly outside counts only its inner part and one
        // wholly outside counts 0.
        for (int y = std::max(0, int(p.y) - r); y <= std::min(255, int(p.y) + r); ++y)
            for (int x = std::max(0, int(p.x) - r); x <= std::min(511, int(p.x) + r); ++x) n += at(x, y)[0] > 40;
        return n;
    }
    // A half-size of 600 around the centre reaches past every edge, so the clamping leaves the
    // whole frame.
    int lit() const { return litNear({256, 128}, 600); }
};

// Compared before and after a draw, it shows whether every matrix push had its pop.
GLint matrixDepth()
{
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    return depth;
}

}  // namespace

// Adds the letter font, the first caption's letters and a board to the GL context. The base set-up
// has to run first, since the font's display lists need a current context.
class LetterFlightGl : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        timeline::createOutlineFont(font);
        ASSERT_NE(font.listBase, 0u);
        letters = firstTable();
    }
    std::vector<timeline::LetterRecord> letters;
    timeline::OutlineFont font;
    models::BoardModel board;
    const View camera = lookAt({14.0f, 6.0f, -9.0f}, {0.0f, 1.0f, 0.0f});
};

TEST_F(LetterFlightGl, LettersShowOnlyOnceTheirSparksHaveArrived)
{
    Frame frame;
    frameCamera(camera);
    // At 36800 ms the H's spark has arrived, but the letter's distance is only 300 of about 330,
    // so the frame must stay black.
    scene::drawLetters(letters, 36800, {0, 0, 0}, board, font);
    frame.read();
    EXPECT_EQ(frame.lit(), 0);

    frameCamera(camera);
    // The models drawn before the letters leave their shininess behind.
    glMateriali(GL_FRONT_AND_BACK, GL_SHININESS, 100);
    const GLint depth = matrixDepth();
    scene::drawLetters(letters, 38000, {0, 0, 0}, board, font);
    EXPECT_EQ(matrixDepth(), depth);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    float after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    // The letters are placed by changing the modelview matrix, so the view must come back unharmed
    // for whatever is drawn next.
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(after[i], camera.m[i]);
    frame.read();
    // "Hi" in place on the top row: column 8 is 2 left of the middle, 4 up.
    const Pixel h = project(camera, timeline::textPlaneTarget(camera.m, 0, 8));
    EXPECT_GT(frame.litNear(h, 8), 40);
    // Warm gold, 255 212 143, where the letter faces the light.
    int gold = 0;
    // at() does not clamp, but the H projects to about (178.7, 231.0), so this square stays inside
    // the frame.
    for (int y = int(h.y) - 8; y <= int(h.y) + 8; ++y)
        for (int x = int(h.x) - 8; x <= int(h.x) + 8; ++x) {
            const unsigned char* c = frame.at(x, y);
            const float r = c[0];
            // Shading dims the three channels together, so the ratios to red are compared: 212 /
            // 255 = 0.83 and 143 / 255 = 0.56. Dark pixels are left out, as rounding would upset
            // their ratios.
            gold += r > 120 && std::fabs(c[1] / r - 0.83f) < 0.06f && std::fabs(c[2] / r - 0.56f) < 0.08f;
        }
    EXPECT_GT(gold, 20);
    // "We're" has not left yet at 38 s, and row 6 is still empty.
    EXPECT_EQ(frame.litNear(project(camera, timeline::textPlaneTarget(camera.m, 1, 3)), 6), 0);
    EXPECT_EQ(frame.litNear(project(camera, timeline::textPlaneTarget(camera.m, 6, 12)), 30), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(LetterFlightGl, WithoutAFontLettersDrawNothing)
{
    // A font whose lists were not created; at 45 s the H would otherwise long be in its place.
    const timeline::OutlineFont none;
    frameCamera(camera);
    scene::drawLetters(letters, 45000, {0, 0, 0}, board, none);
    Frame frame;
    frame.read();
    EXPECT_EQ(frame.lit(), 0);
}

TEST_F(LetterFlightGl, SparksGlowOnTheirPaths)
{
    // A small white square stands in for model4.
    models::Model spark;
    spark.materials.resize(1);
    models::ModelObject square;
    for (base::Vec3 p : {base::Vec3{-0.6f, 0, -0.6f}, base::Vec3{0.6f, 0, -0.6f}, base::Vec3{0.6f, 0, 0.6f}, base::Vec3{-0.6f, 0, 0.6f}}) {
        square.vertices.push_back({p, {}});
    }
    models::ModelSurface face;
    // Each corner refers to its vertex by index and carries an upward normal, towards the camera
    // above the board.
    for (int32_t i = 0; i < 4; ++i) face.refs.push_back({i, 0, 0, {0, 1, 0}});
    square.surfaces.push_back(face);
    spark.objects.push_back(square);
    // Extent and texture width decide where a spark stands, so they are set to the values
    // sparkInWorld() uses.
    board.extent = boardExtent;
    board.boardTexture.width = 1024;

    // The eye is 6 off the vertical because lookAt() cannot build its axes for a view straight
    // down.
    const View above = lookAt({0.0f, 60.0f, 6.0f}, {0.0f, 0.0f, 0.0f});
    frameCamera(above);
    const GLint depth = matrixDepth();
    // At 36.2 s only the H's spark runs, 100 units along path 0.
    scene::drawSparks(letters, 36200, board, spark);
    EXPECT_EQ(matrixDepth(), depth);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    Frame frame;
    frame.read();
    const base::Vec3 at = sparkInWorld(board.pointAtDistance(0, 100.0f));
    EXPECT_GT(frame.litNear(project(above, at), 3), 10);
    // Every lit pixel of the frame lies around this one spark: the next letter's spark starts only
    // at 36250 ms.
    EXPECT_EQ(frame.lit(), frame.litNear(project(above, at), 12));

    // Arrived: no spark; later letters' sparks elsewhere.
    frameCamera(above);
    scene::drawSparks(letters, 36661, board, spark);
    frame.read();
    // The end of path 0 is where the H's spark would stand if it were still drawn after its
    // arrival.
    EXPECT_EQ(frame.litNear(project(above, sparkInWorld(board.pointAtDistance(0, lengthOf(0)))), 12), 0);
}
