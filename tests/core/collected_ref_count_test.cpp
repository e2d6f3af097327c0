/*
 * Checks CollectedRefCount by replaying short sequences of AddRef, Release and SetGCFlag on a
 * fresh counter, then comparing the count, the mark and the answer of the last Release against a
 * table of expectations.
 */
#include "core/collected_ref_count.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
enum class Step
{
    AddRef,
    Release,
    Mark,
};

TEST(CollectedRefCount, CountsInTheLowBitsAndAnyChangeClearsTheMark)
{
    // The rows expect a fresh counter to start at 1 and unmarked, any AddRef or Release after
    // SetGCFlag to clear the mark, and Release to answer true only when the count reaches 0.
    const struct
    {
        const char* what;
        std::vector<Step> steps;
        int count;
        bool marked;
        bool lastReleased; // what the last release answered
    } cases[] = {
        {"new", {}, 1, false, false},
        {"marked", {Step::Mark}, 1, true, false},
        {"marked twice", {Step::Mark, Step::Mark}, 1, true, false},
        {"added", {Step::AddRef, Step::AddRef}, 3, false, false},
        {"added after the mark", {Step::Mark, Step::AddRef}, 2, false, false},
        {"released after the mark", {Step::AddRef, Step::Mark, Step::Release}, 1, false, false},
        {"last released", {Step::Release}, 0, false, true},
        {"last released while marked", {Step::Mark, Step::Release}, 0, false, true},
        {"one of two released", {Step::AddRef, Step::Release}, 1, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CollectedRefCount refs;
        // Stays false in rows with no Release step, so those rows expect false.
        bool lastReleased = false;
        for (Step step : c.steps)
        {
            if (step == Step::AddRef)
                refs.AddRef();
            else if (step == Step::Release)
                lastReleased = refs.Release();
            else
                refs.SetGCFlag();
        }
        EXPECT_EQ(refs.Count(), c.count);
        EXPECT_EQ(refs.GCFlag(), c.marked);
        EXPECT_EQ(lastReleased, c.lastReleased);
    }
}
} // namespace
