/*
 * Checks qoSemaphore as a binary semaphore. Each table case builds one from an initial count,
 * applies a sequence of Release, TryWait and WaitFor calls, and compares every boolean result. A
 * second test blocks Wait on a worker thread and wakes it with Release from the main thread. The
 * Watchdog makes a missed wake-up fail instead of hanging the suite.
 */
#include "core/semaphore.h"
#include "tests/support/watchdog.h"

#include <gtest/gtest.h>

#include <future>

using namespace std::chrono_literals;

namespace
{
// Picks which call a table step makes. WaitFor always gets a 20 ms timeout, so each expected false
// from it costs that long.
enum class Op
{
    Release,
    TryWait,
    WaitFor,
};

struct Case
{
    const char* name;
    int initial;
    std::vector<std::pair<Op, bool>> steps; // operation and its expected result
};
} // namespace

TEST(Semaphore, HoldsAtMostOneCount)
{
    const Case cases[] = {
        {"empty: nothing to take", 0, {{Op::TryWait, false}, {Op::WaitFor, false}}},
        {"one count: taken once", 1, {{Op::TryWait, true}, {Op::TryWait, false}}},
        {"release on a full one is refused",
         1,
         {{Op::Release, false}, {Op::TryWait, true}, {Op::TryWait, false}}},
        {"second release is refused",
         0,
         {{Op::Release, true}, {Op::Release, false}, {Op::WaitFor, true}, {Op::WaitFor, false}}},
        {"initial counts above one clamp to one",
         5,
         {{Op::Release, false}, {Op::TryWait, true}, {Op::TryWait, false}}},
        {"take, release, take", 1, {{Op::WaitFor, true}, {Op::Release, true}, {Op::TryWait, true}}},
    };
    for (const Case& c : cases)
    {
        qoSemaphore semaphore(c.initial);
        int step = 0;
        for (auto [op, expected] : c.steps)
        {
            bool got = op == Op::Release   ? semaphore.Release()
                       : op == Op::TryWait ? semaphore.TryWait()
                                           : semaphore.WaitFor(20ms);
            EXPECT_EQ(got, expected) << c.name << ", step " << step;
            ++step;
        }
    }
}

TEST(Semaphore, WaitWakesOnReleaseFromAnotherThread)
{
    Watchdog watchdog(10s, "semaphore wait");
    qoSemaphore semaphore(0);
    auto waiter = std::async(std::launch::async, [&] { return semaphore.Wait(); });
    // The count starts at 0, so the waiter must still be blocked after 50 ms; returning earlier
    // would mean Wait took nothing.
    EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout);
    EXPECT_TRUE(semaphore.Release());
    ASSERT_EQ(waiter.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(waiter.get());
    // Wait consumed the only count the Release added, so nothing is left to take.
    EXPECT_FALSE(semaphore.TryWait());
}
