#include "platform/spawn.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace
{
// Waits for a file that a started program writes (it renames it into place when done).
std::string WaitForFile(const std::filesystem::path& file)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(file) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return TempDir::Read(file);
}
} // namespace

TEST(SpawnDetached, ArgumentsReachTheProgramUntouchedByAnyShell)
{
    TempDir dir;
    // A program on PATH that writes each argument it got in brackets.
    const auto program = dir.Write("bin/print-args", "#!/bin/sh\n"
                                                     "for a; do printf '[%s]' \"$a\"; done > \"$0.out.tmp\"\n"
                                                     "mv \"$0.out.tmp\" \"$0.out\"\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", ((dir / "bin").string() + ":" + oldPath).c_str(), 1);
    const bool started = platform::SpawnDetached(
        {"print-args", "http://x/a b/", "$(touch pwned)", "; rm -rf x", "'q\"", "*", ""});
    ::setenv("PATH", oldPath.c_str(), 1);
    ASSERT_TRUE(started);
    EXPECT_EQ(WaitForFile(program.string() + ".out"),
              "[http://x/a b/][$(touch pwned)][; rm -rf x]['q\"][*][]");
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
}

TEST(SpawnDetached, AMissingProgramIsReported)
{
    EXPECT_FALSE(platform::SpawnDetached({"ravelwick-no-such-program"}));
    EXPECT_FALSE(platform::SpawnDetached({}));
}
