/*
 * Checks the integer helpers that map world and segment coordinates onto grids. They cover floor
 * division with a nonnegative remainder, ring and block slots for negative coordinates, the packed
 * block key, and truncation of float world positions with clamping.
 */
#include "world/segments/grid_maths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
TEST(GridMaths, FloorDivisionAndRemainderRoundTowardMinusInfinity)
{
    struct Case
    {
        int32_t value, divisor, quotient, remainder;
    };
    // For example -17 / 16 floors to -2 with remainder 15, since -2 * 16 + 15 = -17; plain C++
    // division would give -1.
    const Case cases[] = {
        {0, 16, 0, 0},     {15, 16, 0, 15},    {16, 16, 1, 0},    {-1, 16, -1, 15},     {-16, 16, -1, 0},
        {-17, 16, -2, 15}, {767, 768, 0, 767}, {768, 768, 1, 0},  {-769, 768, -2, 767}, {-768, 768, -1, 0},
        {-1, 32, -1, 31},  {33, 32, 1, 1},     {-33, 32, -2, 31},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(FloorDiv(c.value, c.divisor), c.quotient) << c.value << " / " << c.divisor;
        EXPECT_EQ(PositiveMod(c.value, c.divisor), c.remainder) << c.value << " mod " << c.divisor;
        // The identity quotient * divisor + remainder == value ties the two helpers together for
        // every case.
        EXPECT_EQ(FloorDiv(c.value, c.divisor) * c.divisor + PositiveMod(c.value, c.divisor), c.value);
    }
}

TEST(GridMaths, RingSlotsWrapNegativeSegments)
{
    struct Case
    {
        int32_t x, y, slot;
    };
    // These cases fit PositiveMod(y, 32) * 32 + PositiveMod(x, 32): -15, 16 gives 16 * 32 + 17 =
    // 529, and 16, -15 gives 17 * 32 + 16 = 560.
    const Case cases[] = {{0, 0, 0},        {31, 0, 31},         {32, 0, 0},     {-1, 0, 31},
                          {0, -1, 31 * 32}, {-1, -1, 1023},      {-15, 16, 529}, {-33, -33, 1023},
                          {16, -15, 560},   {100, 3, 3 * 32 + 4}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(RingSlotOf(c.x, c.y, 32), c.slot) << c.x << ", " << c.y;
    }
    // Every segment of a window lands in a slot of its own.
    for (int32_t cx : {-40, -1, 0, 7})
    {
        // A 32 by 32 window around each centre, x from cx - 15 to cx + 16 and y from -20 to 11,
        // must fill 1024 distinct slots.
        std::vector<bool> taken(32 * 32, false);
        for (int32_t x = cx - 15; x <= cx + 16; ++x)
        {
            for (int32_t y = -20; y < 12; ++y)
            {
                const int32_t slot = RingSlotOf(x, y, 32);
                EXPECT_FALSE(taken[size_t(slot)]) << x << ", " << y;
                taken[size_t(slot)] = true;
            }
        }
    }
}

TEST(GridMaths, BlockSlotsAndKeysWrapNegativeSegments)
{
    struct Case
    {
        int32_t x, y, slot;
    };
    // Block slots wrap on 16: -16, -17 gives row 15 and column 0, so 240; 17, 18 gives 2 * 16 + 1
    // = 33.
    const Case cases[] = {{0, 0, 0},     {15, 0, 15},     {0, 1, 16},  {-1, 0, 15},
                          {-1, -1, 255}, {-16, -17, 240}, {17, 18, 33}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(BlockSlotOf(c.x, c.y), c.slot) << c.x << ", " << c.y;
    }
    // The key holds x in the high 16 bits and y in the low 16, each as its two's-complement low
    // half, so -1 becomes 0xFFFF.
    EXPECT_EQ(BlockKey(0, 0), 0u);
    EXPECT_EQ(BlockKey(-1, 2), 0xFFFF0002u);
    EXPECT_EQ(BlockKey(3, -2), 0x0003FFFEu);
}

TEST(GridMaths, WorldPositionsTruncateTowardZeroAndStayInRange)
{
    // -0.5 truncates to 0, not -1 as FloorDiv would give; NaN gives 0, and infinities or huge
    // values clamp to plus or minus one billion.
    EXPECT_EQ(TruncateWorld(-0.5f), 0);
    EXPECT_EQ(TruncateWorld(-1.0f), -1);
    EXPECT_EQ(TruncateWorld(767.9f), 767);
    EXPECT_EQ(TruncateWorld(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(TruncateWorld(std::numeric_limits<float>::infinity()), 1000000000);
    EXPECT_EQ(TruncateWorld(-std::numeric_limits<float>::infinity()), -1000000000);
    EXPECT_EQ(TruncateWorld(3.0e38f), 1000000000);
}
} // namespace
