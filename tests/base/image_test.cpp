/*
 * Tests the life of an RgbaImage: pixels are addressed by row, then column, and releaseImage
 * empties the struct whether it owns its pixels or wraps someone else's.
 */
#include <gtest/gtest.h>

#include "base/image.h"

TEST(RgbaImage, CheckedAccessOutsideReadsZeroAndDropsWrites)
{
    base::RgbaImage image = base::makeOwnedImage(2, 3);
    ASSERT_EQ(image.count, 6);
    image.set(1, 2, 0xff112233u);
    EXPECT_EQ(image.at(1, 2), 0xff112233u);
    EXPECT_EQ(image.pixels[1 * 3 + 2], 0xff112233u);
    // {0, 3} would be flat index 3, the real pixel (1, 0), so row and column each need their own
    // check.
    const int outside[][2] = {{-1, 0}, {0, -1}, {2, 0}, {0, 3}};
    for (const auto& rc : outside) {
        image.set(rc[0], rc[1], 0xffffffffu);
        EXPECT_EQ(image.at(rc[0], rc[1]), 0u) << rc[0] << "," << rc[1];
    }
    for (int i = 0; i < image.count; ++i) EXPECT_EQ(image.pixels[i], i == 5 ? 0xff112233u : 0u) << i;
    base::releaseImage(image);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.count, 0);
}

TEST(RgbaImage, WrappedImageIsNotFreed)
{
    static const uint32_t data[4] = {1, 2, 3, 4};
    base::RgbaImage image = base::wrapImage(data, 2, 2);
    EXPECT_EQ(image.owns, 0);
    EXPECT_EQ(image.at(1, 1), 4u);
    base::releaseImage(image);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(data[3], 4u);
}
