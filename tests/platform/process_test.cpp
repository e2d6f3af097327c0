/*
 * Checks that TracerPidFromStatus reads the TracerPid value from status-file text, giving 0 when
 * the line is missing, malformed or only part of another line. It also checks that no debugger is
 * seen under the test runner, that ExecutablePath is absolute, and that the tick and performance
 * counters advance across a sleep.
 */
#include "platform/clock.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(Process, TracerPidIsReadFromTheStatusText)
{
    const struct
    {
        const char* status;
        long pid;
    } cases[] = {
        {"Name:\tgame\nState:\tS (sleeping)\nTracerPid:\t0\nUid:\t1000\n", 0},
        {"Name:\tgame\nTracerPid:\t4242\nUid:\t1000\n", 4242},
        {"TracerPid:\t17\n", 17},
        {"Name:\tgame\nUid:\t1000\n", 0},
        {"Name:\tNotTracerPid:\t9\n", 0},
        {"TracerPid:\tjunk\n", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::TracerPidFromStatus(c.status), c.pid) << c.status;
}

TEST(Process, NoDebuggerUnderTheTestRunnerAndTheExecutableIsKnown)
{
    EXPECT_FALSE(platform::DebuggerAttached());
    std::filesystem::path exe = platform::ExecutablePath();
    EXPECT_TRUE(exe.is_absolute());
    // The expected filename is the name of this test's own binary.
    EXPECT_EQ(exe.filename(), "test_platform_process_test");
}

TEST(Clock, CountersAreSteady)
{
    uint64_t ticks = platform::TickCountMs();
    int64_t counter = platform::PerformanceCounter();
    platform::SleepMs(20);
    // The check asks for 19 ms rather than 20, leaving one millisecond of slack.
    EXPECT_GE(platform::TickCountMs() - ticks, 19u);
    // Frequency divided by 1000 is counts per millisecond, so this asks for at least 19 ms worth
    // of counts.
    EXPECT_GE(platform::PerformanceCounter() - counter, platform::PerformanceFrequency() / 1000 * 19);
}
