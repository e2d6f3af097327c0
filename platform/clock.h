#pragma once

#include <cstdint>

namespace platform
{
// Milliseconds of a steady clock (stands in for the tick count and the multimedia time).
uint64_t TickCountMs();
// A steady high-resolution counter and its ticks per second.
int64_t PerformanceCounter();
int64_t PerformanceFrequency();
void SleepMs(unsigned milliseconds);
} // namespace platform
