#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "textures/builtin_pictures.h"

namespace {

struct PictureCase {
    const char* name;
    const uint32_t* pixels;
    size_t storedWords;  // the array's own extent
    int32_t columns, rows;
    int32_t wantColumns, wantRows;
};

#define PICTURE(array, columns, rows, wantColumns, wantRows) \
    PictureCase { #array, array, sizeof(array) / sizeof(array[0]), columns, rows, wantColumns, wantRows }

const PictureCase pictures[] = {
    PICTURE(textures::logoPixels, textures::logoColumns, textures::logoRows, 512, 256),
    PICTURE(textures::logoTitledPixels, textures::logoColumns, textures::logoRows, 512, 256),
    PICTURE(textures::vignettePixels, textures::vignetteColumns, textures::vignetteRows, 256, 256),
    PICTURE(textures::mirrorBallPixels, textures::mirrorBallColumns, textures::mirrorBallRows, 256, 256),
    PICTURE(textures::starburstPixels, textures::starburstColumns, textures::starburstRows, 128, 128),
};

uint32_t red(uint32_t w) { return w & 0xffu; }
uint32_t green(uint32_t w) { return (w >> 8) & 0xffu; }
uint32_t blue(uint32_t w) { return (w >> 16) & 0xffu; }

// A word at (row, column) of the data as stored (row 0 first).
uint32_t at(const uint32_t* pixels, int32_t columns, int32_t row, int32_t column)
{
    return pixels[size_t(row) * size_t(columns) + size_t(column)];
}

}  // namespace

TEST(BuiltinPictures, HaveTheirSizesAndAreOpaqueEverywhere)
{
    for (const PictureCase& p : pictures) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.columns, p.wantColumns);
        EXPECT_EQ(p.rows, p.wantRows);
        ASSERT_EQ(p.storedWords, size_t(p.wantColumns) * size_t(p.wantRows));
        size_t translucent = 0;
        for (size_t i = 0; i < p.storedWords; ++i) translucent += (p.pixels[i] >> 24) != 0xffu;
        EXPECT_EQ(translucent, 0u);
    }
}

TEST(BuiltinPictures, PicturesAreNotFlat)
{
    // Each picture draws something: it has both dark and light pixels.
    for (const PictureCase& p : pictures) {
        SCOPED_TRACE(p.name);
        uint32_t darkest = 255, lightest = 0;
        for (size_t i = 0; i < p.storedWords; ++i) {
            uint32_t g = green(p.pixels[i]);
            darkest = std::min(darkest, g);
            lightest = std::max(lightest, g);
        }
        EXPECT_LT(darkest, 80u);
        EXPECT_GT(lightest, 200u);
    }
}

TEST(BuiltinPictures, LogosLieOnEvenGreyAtTheirBorder)
{
    const uint32_t grey = 0xffdadadau;  // 218 in each of R, G and B
    for (const uint32_t* logo : {textures::logoPixels, textures::logoTitledPixels}) {
        for (int32_t column = 0; column < textures::logoColumns; ++column) {
            EXPECT_EQ(at(logo, textures::logoColumns, 0, column), grey) << column;
            EXPECT_EQ(at(logo, textures::logoColumns, textures::logoRows - 1, column), grey) << column;
        }
        for (int32_t row = 0; row < textures::logoRows; ++row) {
            EXPECT_EQ(at(logo, textures::logoColumns, row, 0), grey) << row;
            EXPECT_EQ(at(logo, textures::logoColumns, row, textures::logoColumns - 1), grey) << row;
        }
    }
}

TEST(BuiltinPictures, LogoLetteringIsOrangeWithDarkOutline)
{
    // Warm, light face pixels (red well above blue, green between) and dark
    // brown outline pixels both cover a large part of the picture.
    size_t orange = 0, dark = 0;
    for (size_t i = 0; i < size_t(textures::logoRows) * size_t(textures::logoColumns); ++i) {
        uint32_t w = textures::logoPixels[i];
        if (red(w) >= 150 && red(w) > green(w) + 30 && green(w) > blue(w) + 30) ++orange;
        if (red(w) < 90 && green(w) < 50 && blue(w) < 30) ++dark;
    }
    EXPECT_GT(orange, 5000u);
    EXPECT_GT(dark, 4000u);
}

TEST(BuiltinPictures, TitleLineLiesInTheLowerHalfOfTheUprightLogo)
{
    // Both logos are stored bottom row first, so the script line beneath the
    // lettering changes data rows near row 0 and leaves the upper half alone.
    size_t lowerChanged = 0, upperChanged = 0;
    for (int32_t row = 0; row < textures::logoRows; ++row) {
        for (int32_t column = 0; column < textures::logoColumns; ++column) {
            bool differs = at(textures::logoPixels, textures::logoColumns, row, column) != at(textures::logoTitledPixels, textures::logoColumns, row, column);
            (row < textures::logoRows / 2 ? lowerChanged : upperChanged) += differs;
        }
    }
    EXPECT_GT(lowerChanged, 5000u);
    EXPECT_EQ(upperChanged, 0u);
}

TEST(BuiltinPictures, LogoLetteringSitsAboveTheCentre)
{
    // The lettering stands above the middle of the upright picture, where the
    // title leaves it room: its ink's weight lies in data rows above 128.
    double weighted = 0, total = 0;
    for (int32_t row = 0; row < textures::logoRows; ++row)
        for (int32_t column = 0; column < textures::logoColumns; ++column) {
            double ink = 218.0 - double(green(at(textures::logoPixels, textures::logoColumns, row, column)));
            if (ink > 0) weighted += ink * row, total += ink;
        }
    ASSERT_GT(total, 0.0);
    EXPECT_GT(weighted / total, 140.0);
}

TEST(BuiltinPictures, VignetteIsWhiteInTheMiddleAndDarkensSymmetricallyToBlack)
{
    const int32_t n = textures::vignetteColumns;
    for (int32_t row = 0; row < n; ++row)
        for (int32_t column = 0; column < n; ++column) {
            uint32_t w = at(textures::vignettePixels, n, row, column);
            ASSERT_EQ(w, at(textures::vignettePixels, n, row, n - 1 - column)) << row << "," << column;
            ASSERT_EQ(w, at(textures::vignettePixels, n, n - 1 - row, column)) << row << "," << column;
            ASSERT_EQ(w, at(textures::vignettePixels, n, column, row)) << row << "," << column;
            ASSERT_TRUE(red(w) == green(w) && green(w) == blue(w)) << row << "," << column;
        }
    EXPECT_EQ(at(textures::vignettePixels, n, n / 2, n / 2), 0xffffffffu);
    EXPECT_EQ(at(textures::vignettePixels, n, n / 2 - 1, n / 2 - 1), 0xffffffffu);
    EXPECT_EQ(at(textures::vignettePixels, n, 0, 0), 0xff000000u);
    EXPECT_LT(green(at(textures::vignettePixels, n, n / 2, 0)), 4u);
    // Softly: from the middle out to the border the row only darkens, through
    // many steps rather than a hard edge.
    int32_t steps = 0;
    for (int32_t column = n / 2; column > 0; --column) {
        uint32_t inner = green(at(textures::vignettePixels, n, n / 2, column));
        uint32_t outer = green(at(textures::vignettePixels, n, n / 2, column - 1));
        EXPECT_LE(outer, inner) << column;
        steps += outer < inner;
    }
    EXPECT_GT(steps, 30);
}

TEST(BuiltinPictures, StarburstIsSymmetricWhiteAtItsCentreAndBlackInItsCorners)
{
    const int32_t n = textures::starburstColumns;
    for (int32_t row = 0; row < n; ++row)
        for (int32_t column = 0; column < n; ++column) {
            uint32_t w = at(textures::starburstPixels, n, row, column);
            ASSERT_EQ(w, at(textures::starburstPixels, n, row, n - 1 - column)) << row << "," << column;
            ASSERT_EQ(w, at(textures::starburstPixels, n, n - 1 - row, column)) << row << "," << column;
            ASSERT_EQ(w, at(textures::starburstPixels, n, column, row)) << row << "," << column;
        }
    EXPECT_GE(green(at(textures::starburstPixels, n, n / 2, n / 2)), 250u);
    // Every pixel of each 16 × 16 corner block is black.
    for (int32_t row = 0; row < 16; ++row)
        for (int32_t column = 0; column < 16; ++column) EXPECT_EQ(at(textures::starburstPixels, n, row, column), 0xff000000u);
    // Thin rays: along the horizontal ray, well away from the core, the ray
    // is bright and a few pixels above it is dark.
    uint32_t onRay = green(at(textures::starburstPixels, n, n / 2, n / 2 + 30));
    uint32_t beside = green(at(textures::starburstPixels, n, n / 2 + 5, n / 2 + 30));
    EXPECT_GT(onRay, 60u);
    EXPECT_LT(beside, onRay / 4);
}

TEST(BuiltinPictures, MirrorBallIsGreenTintedAndReflectsTheFloorFromItsRowZeroSide)
{
    const int32_t n = textures::mirrorBallColumns;
    double sum[3] = {0, 0, 0};
    double lowerLight = 0, upperLight = 0;
    int32_t inside = 0;
    for (int32_t row = 0; row < n; ++row)
        for (int32_t column = 0; column < n; ++column) {
            double x = (column + 0.5) / n * 2 - 1, y = (row + 0.5) / n * 2 - 1;
            if (x * x + y * y > 0.9) continue;
            uint32_t w = at(textures::mirrorBallPixels, n, row, column);
            sum[0] += red(w), sum[1] += green(w), sum[2] += blue(w);
            (row < n / 2 ? lowerLight : upperLight) += green(w);
            ++inside;
        }
    ASSERT_GT(inside, 0);
    EXPECT_GT(sum[1], sum[0] * 1.1);
    EXPECT_GT(sum[1], sum[2] * 1.1);
    // Row 0 is t = 0, where sphere-map coordinates look down: the wooden
    // floor there is darker than the ceiling with its lights.
    EXPECT_LT(lowerLight, upperLight);
}

namespace {

// A word of the picture as seen upright: row 0 at the top. The logos are
// stored bottom row first.
uint32_t upright(const uint32_t* logo, int32_t y, int32_t x) { return at(logo, textures::logoColumns, textures::logoRows - 1 - y, x); }

// The lit face of the lettering: light and warm, red well above blue.
bool face(uint32_t w) { return red(w) >= 150 && red(w) > blue(w) + 60; }
// The dark brown outline (and the darkest of the shadow under it).
bool outline(uint32_t w) { return red(w) < 100 && green(w) < 60 && blue(w) < 40; }

struct Rows {
    int32_t top = -1, bottom = -1;   // the first and last upright rows of the face
};

// Rows of the face between upright rows from and to (exclusive).
Rows faceRows(const uint32_t* logo, int32_t from, int32_t to)
{
    Rows rows;
    for (int32_t y = from; y < to; ++y) {
        int32_t count = 0;
        for (int32_t x = 0; x < textures::logoColumns; ++x) count += face(upright(logo, y, x));
        if (count >= 3) {
            if (rows.top < 0) rows.top = y;
            rows.bottom = y;
        }
    }
    return rows;
}

struct Colour {
    double r, g, b;
};

// The mean colour of the face in one third (0, 1, 2 from the top) of its rows.
Colour faceMean(const uint32_t* logo, const Rows& rows, int32_t third)
{
    const int32_t height = rows.bottom - rows.top + 1;
    double sum[3] = {0, 0, 0};
    int32_t count = 0;
    for (int32_t y = rows.top + height * third / 3; y < rows.top + height * (third + 1) / 3; ++y)
        for (int32_t x = 0; x < textures::logoColumns; ++x) {
            const uint32_t w = upright(logo, y, x);
            if (!face(w)) continue;
            sum[0] += red(w), sum[1] += green(w), sum[2] += blue(w);
            ++count;
        }
    return count == 0 ? Colour{0, 0, 0} : Colour{sum[0] / count, sum[1] / count, sum[2] / count};
}

}  // namespace

// The lettering's palette, pinned: the face runs from yellow at the top
// through orange to a deep red-orange at the bottom (three gradient stops,
// shaded as a rounded cushion), for the title and, a little deeper, for the
// script line beneath it. What is pinned is the face's mean colour in each
// third of its height, as the pictures are painted; a stop moved by a few
// percent moves its third by more than the tolerance.
TEST(BuiltinPictures, LogoLetteringKeepsItsGradient)
{
    struct Line {
        const char* name;
        const uint32_t* picture;
        int32_t from, to;      // the upright rows to look in
        Rows expectedRows;
        Colour thirds[3];
    };
    const Line lines[] = {
        {"title", textures::logoPixels, 0, textures::logoRows, {72, 124},
         {{236.0, 193.2, 75.3}, {229.7, 149.3, 38.2}, {222.8, 104.5, 18.8}}},
        {"title in the titled logo", textures::logoTitledPixels, 0, 140, {72, 124},
         {{236.0, 193.2, 75.3}, {229.7, 149.3, 38.2}, {222.8, 104.5, 18.8}}},
        {"script line", textures::logoTitledPixels, 140, textures::logoRows, {161, 220},
         {{229.0, 183.0, 72.4}, {229.0, 138.4, 32.2}, {221.5, 98.6, 18.8}}},
    };
    constexpr double tolerance = 3.0;   // levels of 255, on means of hundreds of pixels
    for (const Line& line : lines) {
        SCOPED_TRACE(line.name);
        const Rows rows = faceRows(line.picture, line.from, line.to);
        EXPECT_NEAR(rows.top, line.expectedRows.top, 2);
        EXPECT_NEAR(rows.bottom, line.expectedRows.bottom, 2);
        for (int32_t third = 0; third < 3; ++third) {
            SCOPED_TRACE(::testing::Message() << "third " << third);
            const Colour c = faceMean(line.picture, rows, third);
            EXPECT_NEAR(c.r, line.thirds[third].r, tolerance);
            EXPECT_NEAR(c.g, line.thirds[third].g, tolerance);
            EXPECT_NEAR(c.b, line.thirds[third].b, tolerance);
        }
    }
}

// The outline is unshaded: in every row its colour is the one point of its
// own gradient, from dark brown (74, 32, 10) above the face to near black
// (34, 12, 4) below it, darkening from row to row.
TEST(BuiltinPictures, LogoOutlineRunsFromDarkBrownToNearBlack)
{
    const double top[3] = {74, 32, 10}, bottom[3] = {34, 12, 4};
    for (const uint32_t* logo : {textures::logoPixels, textures::logoTitledPixels}) {
        double last = -1;
        int32_t rowsSeen = 0;
        bool sawTop = false, sawBottom = false;
        for (int32_t y = 0; y < textures::logoRows; ++y) {
            // The most common outline colour of the row: the outline's full
            // width, where nothing else is mixed in.
            std::vector<uint32_t> words;
            for (int32_t x = 0; x < textures::logoColumns; ++x)
                if (outline(upright(logo, y, x))) words.push_back(upright(logo, y, x) & 0xffffffu);
            if (words.size() < 8) continue;
            std::sort(words.begin(), words.end());
            uint32_t mode = 0;
            size_t best = 0;
            for (size_t i = 0; i < words.size();) {
                size_t j = i;
                while (j < words.size() && words[j] == words[i]) ++j;
                if (j - i > best) best = j - i, mode = words[i];
                i = j;
            }
            const double got[3] = {double(red(mode)), double(green(mode)), double(blue(mode))};
            // Where along the gradient the red channel puts it; the others
            // must agree to within a level of rounding.
            const double s = (top[0] - got[0]) / (top[0] - bottom[0]);
            SCOPED_TRACE(::testing::Message() << "row " << y << ": " << got[0] << " " << got[1] << " " << got[2]);
            ASSERT_GE(s, -0.01);
            ASSERT_LE(s, 1.01);
            for (int c = 1; c < 3; ++c) EXPECT_NEAR(got[c], top[c] + s * (bottom[c] - top[c]), 1.01);
            // A row at the same step as the one above (the outline of a
            // lower line restarts at the top) only happens between lines.
            if (s < last - 0.5) last = -1;
            EXPECT_GE(s, last - 0.01);
            last = s;
            sawTop = sawTop || s < 0.02;
            sawBottom = sawBottom || s > 0.98;
            ++rowsSeen;
        }
        EXPECT_GT(rowsSeen, 40);
        EXPECT_TRUE(sawTop);
        EXPECT_TRUE(sawBottom);
    }
}

// The glow that each spark carries is white light on black: every pixel a
// neutral grey, full white at the centre, falling off along the rays and
// faster between them, pinned at points along a ray and along a diagonal.
TEST(BuiltinPictures, StarburstIsNeutralWhiteAndFallsOffAsPainted)
{
    const int32_t n = textures::starburstColumns;
    for (size_t i = 0; i < size_t(n) * size_t(n); ++i) {
        const uint32_t w = textures::starburstPixels[i];
        ASSERT_TRUE(red(w) == green(w) && green(w) == blue(w)) << "pixel " << i;
    }
    struct Point {
        int32_t step;
        uint32_t alongRay, alongDiagonal;
    };
    const Point points[] = {{0, 255, 255}, {2, 253, 246}, {4, 243, 219}, {8, 215, 160},  {12, 185, 102},
                            {16, 155, 61}, {24, 109, 14}, {30, 81, 4},   {40, 40, 0},   {50, 9, 0}, {60, 0, 0}};
    for (const Point& p : points) {
        SCOPED_TRACE(p.step);
        EXPECT_NEAR(green(at(textures::starburstPixels, n, n / 2, n / 2 + p.step)), p.alongRay, 1u);
        EXPECT_NEAR(green(at(textures::starburstPixels, n, n / 2 + p.step, n / 2 + p.step)), p.alongDiagonal, 1u);
    }
}

// The mirror ball's tint, pinned: its mean colour inside the sphere.
TEST(BuiltinPictures, MirrorBallKeepsItsGreenTint)
{
    const int32_t n = textures::mirrorBallColumns;
    double sum[3] = {0, 0, 0};
    int32_t inside = 0;
    for (int32_t row = 0; row < n; ++row)
        for (int32_t column = 0; column < n; ++column) {
            const double x = (column + 0.5) / n * 2 - 1, y = (row + 0.5) / n * 2 - 1;
            if (x * x + y * y > 0.9) continue;
            const uint32_t w = at(textures::mirrorBallPixels, n, row, column);
            sum[0] += red(w), sum[1] += green(w), sum[2] += blue(w);
            ++inside;
        }
    ASSERT_GT(inside, 0);
    EXPECT_NEAR(sum[0] / inside, 80.8, 2.0);
    EXPECT_NEAR(sum[1] / inside, 96.5, 2.0);
    EXPECT_NEAR(sum[2] / inside, 72.5, 2.0);
}
