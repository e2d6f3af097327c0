#include "core/memory_pool.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>

// Mixed small sizes as engine records use them, allocated in a batch and freed in a different order.
namespace
{
constexpr int kBatch = 256;

std::array<size_t, kBatch> Sizes()
{
    std::array<size_t, kBatch> sizes{};
    unsigned seed = 12345;
    for (size_t& size : sizes)
    {
        seed = seed * 214013u + 2531011u;
        const size_t pick = (seed >> 16) & 0x7FFF;
        // Mostly records of a few dozen bytes, some file-buffer sized.
        size = pick % 8 == 0 ? 100 + pick % 900 : 4 + pick % 92;
    }
    return sizes;
}

template <void* (*Alloc)(size_t), void (*Free)(void*)> void MixedAllocFree(benchmark::State& state)
{
    static const std::array<size_t, kBatch> sizes = Sizes();
    std::array<void*, kBatch> blocks{};
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
        {
            blocks[i] = Alloc(sizes[i]);
        }
        benchmark::DoNotOptimize(blocks.data());
        for (int i = 0; i < kBatch; i += 2)
        {
            Free(blocks[i]);
        }
        for (int i = 1; i < kBatch; i += 2)
        {
            Free(blocks[i]);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void* Malloc(size_t size)
{
    return std::malloc(size);
}
void MallocFree(void* pointer)
{
    std::free(pointer);
}

void BM_PoolMixed(benchmark::State& state)
{
    PoolFree(PoolAlloc(1)); // the one-time build is not part of the measure
    MixedAllocFree<PoolAlloc, PoolFree>(state);
}
void BM_MallocMixed(benchmark::State& state)
{
    MixedAllocFree<Malloc, MallocFree>(state);
}

BENCHMARK(BM_PoolMixed);
BENCHMARK(BM_MallocMixed);
BENCHMARK(BM_PoolMixed)->Threads(8)->UseRealTime();
BENCHMARK(BM_MallocMixed)->Threads(8)->UseRealTime();
} // namespace
