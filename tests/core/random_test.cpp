#include "core/random.h"

#include <gtest/gtest.h>

namespace
{

TEST(Random, FollowsTheFifteenBitSequence)
{
    // Seed 1 gives the sequence that every 15-bit generator of this form starts with.
    qoSrand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (int value : expected)
        EXPECT_EQ(qoRand(), value);
}

TEST(Random, ReseedingRepeatsAndStaysInRange)
{
    qoSrand(12345);
    int first[16];
    for (int& value : first)
        value = qoRand();
    qoSrand(12345);
    for (int value : first)
        EXPECT_EQ(qoRand(), value);

    qoSrand(0xFFFFFFFFu);
    for (int i = 0; i < 10000; ++i)
    {
        const int value = qoRand();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, kQoRandMax);
    }
}

} // namespace
