/*
 * Checks that SpawnDetached passes each argument to the program as it is, with no shell in
 * between, and returns false for a program that does not exist or an empty argument list.
 */
#include "platform/spawn.h"
#include "tests/support/recorded_program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(SpawnDetached, ArgumentsReachTheProgramUntouchedByAnyShell)
{
    RecordedProgram program("print-args");
    ASSERT_TRUE(platform::SpawnDetached(
        {"print-args", "http://x/a b/", "$(touch pwned)", "; touch pwned2", "'q\"", "*", ""}));
    // The recorded program wraps each argument in brackets, so the empty last argument shows as
    // "[]".
    EXPECT_EQ(program.WaitForStarts(1),
              std::vector<std::string>{"[http://x/a b/][$(touch pwned)][; touch pwned2]['q\"][*][]"});
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(std::filesystem::exists("pwned2"));
}

TEST(SpawnDetached, AMissingProgramIsReported)
{
    EXPECT_FALSE(platform::SpawnDetached({"ravelwick-no-such-program"}));
    EXPECT_FALSE(platform::SpawnDetached({}));
}
