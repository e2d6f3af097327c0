// The engine's parabolic sine against the C library's single-precision sine, over the same angles.
#include "core/value_types.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{

std::vector<float> Angles()
{
    std::vector<float> angles(4096);
    for (size_t i = 0; i < angles.size(); ++i)
        angles[i] = -20.0f + 40.0f * static_cast<float>(i) / static_cast<float>(angles.size());
    return angles;
}

void BM_FastSin(benchmark::State& state)
{
    // Built before the timed loop, so allocating the angles is not measured.
    const std::vector<float> angles = Angles();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float a : angles)
            sum += FastSin(a);
        // Keeps the sum live so the summing loop cannot be dropped.
        benchmark::DoNotOptimize(sum);
    }
    // Counts each sine as an item, giving sines per second.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(angles.size()));
}
BENCHMARK(BM_FastSin);

void BM_RuntimeSin(benchmark::State& state)
{
    const std::vector<float> angles = Angles();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float a : angles)
            sum += std::sin(a);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(angles.size()));
}
BENCHMARK(BM_RuntimeSin);

} // namespace
