#include "core/frame_timer.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr int64_t kMs = 1000000; // counter ticks (ns) per millisecond

// A counter that the test moves on; every read also advances it by `perRead`, as a spinning loop would.
struct FakeCounter
{
    int64_t now = 1000 * kMs;
    int64_t perRead = 0;
    int reads = 0;
    int64_t Read()
    {
        ++reads;
        int64_t value = now;
        now += perRead;
        return value;
    }
};
} // namespace

TEST(FrameTimer, StepIsFirstSixtiethThenAverageOfUpToFourFrames)
{
    FakeCounter counter;
    FrameTimer timer([&] { return counter.Read(); }, 1000 * kMs);
    std::vector<float> steps{timer.timeStep()};
    // Each pass's frame takes this long; the first pass has nothing to measure against.
    const int64_t frames[] = {7, 10, 20, 30, 40, 50, 60};
    for (int64_t ms : frames)
    {
        counter.now += ms * kMs;
        timer.EndPass();
        steps.push_back(timer.timeStep());
    }
    const float expected[] = {
        1.0f / 60.0f, // the first frame runs on the default
        1.0f / 60.0f, // nothing measured yet after it
        0.010f,       // the first measured frame alone
        0.015f,       // (10 + 20) / 2
        0.020f,       // (10 + 20 + 30) / 3
        0.025f,       // (10 + 20 + 30 + 40) / 4
        0.035f,       // the ring wraps: 50 replaces 10
        0.045f,       // 60 replaces 20
    };
    ASSERT_EQ(steps.size(), std::size(expected));
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_NEAR(steps[i], expected[i], 1e-6f) << "pass " << i;
}

TEST(FrameTimer, SpinsUntilTheAverageReachesFourMilliseconds)
{
    FakeCounter counter;
    FrameTimer timer([&] { return counter.Read(); }, 1000 * kMs);
    timer.EndPass();
    counter.perRead = kMs / 4;
    counter.now += 1 * kMs; // a 1 ms frame
    int readsBefore = counter.reads;
    timer.EndPass();
    EXPECT_GE(timer.timeStep(), 0.004f);
    EXPECT_LT(timer.timeStep(), 0.00426f);
    // 1 ms, then 0.25 ms per read up to 4 ms: 13 reads in the spin, one more for the next pass.
    EXPECT_EQ(counter.reads - readsBefore, 14);
}

TEST(FrameTimer, FloorAppliesToTheAverageNotToEachFrame)
{
    FakeCounter counter;
    FrameTimer timer([&] { return counter.Read(); }, 1000 * kMs);
    timer.EndPass();
    for (int i = 0; i < 4; ++i)
    {
        counter.now += 10 * kMs;
        timer.EndPass();
    }
    counter.perRead = kMs / 4;
    int readsBefore = counter.reads;
    timer.EndPass(); // a frame of about nothing: the average (0 + 10 + 10 + 10) / 4 is still above 4 ms
    EXPECT_EQ(counter.reads - readsBefore, 2);
    EXPECT_NEAR(timer.timeStep(), 0.0075f, 1e-6f);
}

TEST(FrameTimer, ZeroStepForAPassIsReplacedByTheNextMeasurement)
{
    FakeCounter counter;
    FrameTimer timer([&] { return counter.Read(); }, 1000 * kMs);
    timer.EndPass();
    timer.set_timeStep(0.0f);
    EXPECT_EQ(timer.timeStep(), 0.0f);
    counter.now += 30 * kMs;
    timer.EndPass();
    EXPECT_NEAR(timer.timeStep(), 0.030f, 1e-6f);
}
