/*
 * Checks that ComputeViewSize keeps the largest 16:9 box that fits the client area, rounds each
 * side up to a power of two, and gives an all-zero view when either side is zero.
 */
#include "core/view_size.h"

#include <gtest/gtest.h>

namespace
{
TEST(ViewSize, FitsTheLargest16By9BoxAndRaisesToPowersOfTwo)
{
    struct Case
    {
        uint32_t clientWidth, clientHeight;
        uint32_t width, height, widthPow2, heightPow2;
    };
    // For example, 1200x800 keeps width 1200 because 1200*9/16 = 675 fits in 800, giving powers
    // 2048 and 1024. For 1000x400 the height limits instead: 400*16/9 = 711.1 is cut to 711.
    const Case cases[] = {
        {1920, 1080, 1920, 1080, 2048, 2048},
        {1200, 800, 1200, 675, 2048, 1024},
        {1000, 400, 711, 400, 1024, 512},
        {1024, 576, 1024, 576, 1024, 1024},
        {320, 240, 320, 180, 512, 256},
        {16, 2000, 16, 9, 16, 16},
        // A minimised window has no view.
        {0, 800, 0, 0, 0, 0},
        {1200, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        const ViewSize view = ComputeViewSize(c.clientWidth, c.clientHeight);
        EXPECT_EQ(view.width, c.width) << c.clientWidth << "x" << c.clientHeight;
        EXPECT_EQ(view.height, c.height) << c.clientWidth << "x" << c.clientHeight;
        EXPECT_EQ(view.widthPow2, c.widthPow2) << c.clientWidth << "x" << c.clientHeight;
        EXPECT_EQ(view.heightPow2, c.heightPow2) << c.clientWidth << "x" << c.clientHeight;
    }
}

TEST(ViewSize, PowerOfTwoLeavesExactPowersAlone)
{
    const uint32_t cases[][2] = {
        {1, 1}, {2, 2}, {3, 4}, {675, 1024}, {1024, 1024}, {1025, 2048}, {0x80000000u, 0x80000000u}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(NextPowerOfTwo(c[0]), c[1]) << c[0];
    }
}
} // namespace
