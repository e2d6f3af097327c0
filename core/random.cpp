#include "core/random.h"

#include <atomic>
#include <cstdint>

namespace
{
// Relaxed is enough: callers need no ordering, only freedom from torn reads across threads.
std::atomic<std::uint32_t> state{1};
} // namespace

void qoSrand(unsigned seed)
{
    state.store(seed, std::memory_order_relaxed);
}

int qoRand()
{
    const std::uint32_t next = state.load(std::memory_order_relaxed) * 214013u + 2531011u;
    state.store(next, std::memory_order_relaxed);
    return static_cast<int>((next >> 16) & 0x7FFF);
}
