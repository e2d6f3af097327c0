/*
 * Checks that RunTrial runs a body in a separate copy of the process and reports Succeeded only
 * when the body returns true. A false return, an abort or a signal gives Failed, and a body that
 * never ends is killed at the limit and also gives Failed. After every run no child process may be
 * left, not even an unreaped one.
 */
#include "platform/trial_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// True when every child this process started has been reaped.
bool NoChildLeft()
{
    // With WNOHANG, waitpid returns 0 for a live child and a pid when it reaps one, and -1 with
    // ECHILD only when there are no children at all.
    return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
}
} // namespace

TEST(RunTrial, HowTheCopyEndsIsWhatIsReported)
{
    const struct
    {
        const char* name;
        std::function<bool()> body;
        platform::TrialOutcome outcome;
    } cases[] = {
        {"returns true", [] { return true; }, platform::TrialOutcome::Succeeded},
        {"returns false", [] { return false; }, platform::TrialOutcome::Failed},
        {"aborts", []() -> bool { std::abort(); }, platform::TrialOutcome::Failed},
        {"killed by a signal",
         []() -> bool
         {
             ::raise(SIGKILL);
             return true;
         },
         platform::TrialOutcome::Failed},
    };
    for (const auto& c : cases)
    {
        // The 10000 limit is far above what these bodies need, so only how each one ends decides
        // the outcome.
        EXPECT_EQ(platform::RunTrial(c.body, 10000), c.outcome) << c.name;
        EXPECT_TRUE(NoChildLeft()) << c.name;
    }
}

TEST(RunTrial, ACopyThatNeverEndsIsKilledAndReapedAtTheLimit)
{
    // `volatile` keeps the busy loop from being optimized away, so the copy really keeps running.
    const auto spin = []
    {
        volatile bool forever = true;
        while (forever)
        {
        }
        return true;
    };
    // This body blocks in pause rather than spinning, so the limit must end a sleeping copy as
    // well as a busy one.
    const auto sleepForever = []
    {
        for (;;)
            ::pause();
        return true;
    };
    for (const std::function<bool()>& body :
         {std::function<bool()>(spin), std::function<bool()>(sleepForever)})
    {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(platform::RunTrial(body, 200), platform::TrialOutcome::Failed);
        // Generous: only a wait far beyond the limit is a fault.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        // The killed copy must also have been reaped by RunTrial itself.
        EXPECT_TRUE(NoChildLeft());
    }
}
