#include "bench/service_bench.h"

#include <benchmark/benchmark.h>

// A level's score list with its ranks, asked for by a player in the middle of the field, on a level with
// 200,000 runs against the same list with 200 runs; the ratio is the figure that matters (goal: at most
// 3x). Runs come 100 to a player in the large level, one to a player in the small one; a second large
// case gives every run its own player, the field a rank has to be counted in.
namespace
{
using namespace service_bench;

// Seconds per list request, over at least `requests` and at least half a second.
double ListSeconds(const RunningService& service, uint32_t asker, int requests)
{
    Client client(service.Port());
    const Form form = {{"level", kLevel}, {"user", std::to_string(asker)}};
    if (!IsScoreList(client.Post("/backend1/get_scores.php", form)))
        std::abort();
    int done = 0;
    const auto start = std::chrono::steady_clock::now();
    while (done < requests || Seconds(std::chrono::steady_clock::now() - start) < 0.5)
    {
        if (!IsScoreList(client.Post("/backend1/get_scores.php", form)))
            std::abort();
        ++done;
    }
    return Seconds(std::chrono::steady_clock::now() - start) / done;
}

void BM_ScoreListWithRank(benchmark::State& state)
{
    const auto scores = static_cast<uint32_t>(state.range(0));
    const auto players = static_cast<uint32_t>(state.range(1));
    RunningService baseline;
    baseline.Fill([](SqliteDatabase& db) { AddScores(db, 200, 200); });
    RunningService large;
    large.Fill([&](SqliteDatabase& db) { AddScores(db, scores, players); });
    double seconds = 0;
    double baselineSeconds = 0;
    for (auto _ : state)
    {
        baselineSeconds = ListSeconds(baseline, 100, 20);
        seconds = ListSeconds(large, players / 2, 20);
        state.SetIterationTime(seconds);
    }
    state.counters["list_ms"] = seconds * 1e3;
    state.counters["list_200_ms"] = baselineSeconds * 1e3;
    state.counters["x_200"] = seconds / baselineSeconds;
}
BENCHMARK(BM_ScoreListWithRank)
    ->Args({200000, 2000})
    ->Args({200000, 200000})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
} // namespace
