#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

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
    PICTURE(logoPixels, logoColumns, logoRows, 512, 256),
    PICTURE(logoTitledPixels, logoColumns, logoRows, 512, 256),
    PICTURE(vignettePixels, vignetteColumns, vignetteRows, 256, 256),
    PICTURE(mirrorBallPixels, mirrorBallColumns, mirrorBallRows, 256, 256),
    PICTURE(starburstPixels, starburstColumns, starburstRows, 128, 128),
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
    for (const uint32_t* logo : {logoPixels, logoTitledPixels}) {
        for (int32_t column = 0; column < logoColumns; ++column) {
            EXPECT_EQ(at(logo, logoColumns, 0, column), grey) << column;
            EXPECT_EQ(at(logo, logoColumns, logoRows - 1, column), grey) << column;
        }
        for (int32_t row = 0; row < logoRows; ++row) {
            EXPECT_EQ(at(logo, logoColumns, row, 0), grey) << row;
            EXPECT_EQ(at(logo, logoColumns, row, logoColumns - 1), grey) << row;
        }
    }
}

TEST(BuiltinPictures, LogoLetteringIsOrangeWithDarkOutline)
{
    // Warm, light face pixels (red well above blue, green between) and dark
    // brown outline pixels both cover a large part of the picture.
    size_t orange = 0, dark = 0;
    for (size_t i = 0; i < size_t(logoRows) * size_t(logoColumns); ++i) {
        uint32_t w = logoPixels[i];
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
    for (int32_t row = 0; row < logoRows; ++row) {
        for (int32_t column = 0; column < logoColumns; ++column) {
            bool differs = at(logoPixels, logoColumns, row, column) != at(logoTitledPixels, logoColumns, row, column);
            (row < logoRows / 2 ? lowerChanged : upperChanged) += differs;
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
    for (int32_t row = 0; row < logoRows; ++row)
        for (int32_t column = 0; column < logoColumns; ++column) {
            double ink = 218.0 - double(green(at(logoPixels, logoColumns, row, column)));
            if (ink > 0) weighted += ink * row, total += ink;
        }
    ASSERT_GT(total, 0.0);
    EXPECT_GT(weighted / total, 140.0);
}

TEST(BuiltinPictures, VignetteIsWhiteInTheMiddleAndDarkensSymmetricallyToBlack)
{
    const int32_t n = vignetteColumns;
    for (int32_t row = 0; row < n; ++row)
        for (int32_t column = 0; column < n; ++column) {
            uint32_t w = at(vignettePixels, n, row, column);
            ASSERT_EQ(w, at(vignettePixels, n, row, n - 1 - column)) << row << "," << column;
            ASSERT_EQ(w, at(vignettePixels, n, n - 1 - row, column)) << row << "," << column;
            ASSERT_EQ(w, at(vignettePixels, n, column, row)) << row << "," << column;
            ASSERT_TRUE(red(w) == green(w) && green(w) == blue(w)) << row << "," << column;
        }
    EXPECT_EQ(at(vignettePixels, n, n / 2, n / 2), 0xffffffffu);
    EXPECT_EQ(at(vignettePixels, n, n / 2 - 1, n / 2 - 1), 0xffffffffu);
    EXPECT_EQ(at(vignettePixels, n, 0, 0), 0xff000000u);
    EXPECT_LT(green(at(vignettePixels, n, n / 2, 0)), 4u);
    // Softly: from the middle out to the border the row only darkens, through
    // many steps rather than a hard edge.
    int32_t steps = 0;
    for (int32_t column = n / 2; column > 0; --column) {
        uint32_t inner = green(at(vignettePixels, n, n / 2, column));
        uint32_t outer = green(at(vignettePixels, n, n / 2, column - 1));
        EXPECT_LE(outer, inner) << column;
        steps += outer < inner;
    }
    EXPECT_GT(steps, 30);
}

TEST(BuiltinPictures, StarburstIsSymmetricWhiteAtItsCentreAndBlackInItsCorners)
{
    const int32_t n = starburstColumns;
    for (int32_t row = 0; row < n; ++row)
        for (int32_t column = 0; column < n; ++column) {
            uint32_t w = at(starburstPixels, n, row, column);
            ASSERT_EQ(w, at(starburstPixels, n, row, n - 1 - column)) << row << "," << column;
            ASSERT_EQ(w, at(starburstPixels, n, n - 1 - row, column)) << row << "," << column;
            ASSERT_EQ(w, at(starburstPixels, n, column, row)) << row << "," << column;
        }
    EXPECT_GE(green(at(starburstPixels, n, n / 2, n / 2)), 250u);
    // Every pixel of each 16 × 16 corner block is black.
    for (int32_t row = 0; row < 16; ++row)
        for (int32_t column = 0; column < 16; ++column) EXPECT_EQ(at(starburstPixels, n, row, column), 0xff000000u);
    // Thin rays: along the horizontal ray, well away from the core, the ray
    // is bright and a few pixels above it is dark.
    uint32_t onRay = green(at(starburstPixels, n, n / 2, n / 2 + 30));
    uint32_t beside = green(at(starburstPixels, n, n / 2 + 5, n / 2 + 30));
    EXPECT_GT(onRay, 60u);
    EXPECT_LT(beside, onRay / 4);
}

TEST(BuiltinPictures, MirrorBallIsGreenTintedAndReflectsTheFloorFromItsRowZeroSide)
{
    const int32_t n = mirrorBallColumns;
    double sum[3] = {0, 0, 0};
    double lowerLight = 0, upperLight = 0;
    int32_t inside = 0;
    for (int32_t row = 0; row < n; ++row)
        for (int32_t column = 0; column < n; ++column) {
            double x = (column + 0.5) / n * 2 - 1, y = (row + 0.5) / n * 2 - 1;
            if (x * x + y * y > 0.9) continue;
            uint32_t w = at(mirrorBallPixels, n, row, column);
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
