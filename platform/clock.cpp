/*
 * Answers the platform's time queries from std::chrono::steady_clock, which never goes back. The
 * performance counter counts nanoseconds, so its frequency is a fixed 10^9 per second.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace platform
{
uint64_t TickCountMs()
{
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

int64_t PerformanceCounter()
{
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
}

int64_t PerformanceFrequency()
{
    return 1000000000;
}

void SleepMs(unsigned milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
} // namespace platform
