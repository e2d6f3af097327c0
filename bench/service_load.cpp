/*
 * Drives a running service from many client threads at once and measures throughput, tail latency
 * and failures. RunClients starts one thread per client; each registers its own account, waits on
 * a shared start flag, then repeats a twenty-step cycle of logins and requests until its deadline.
 * Latencies are pooled under a mutex and failures are counted atomically. BM_ConcurrentClients
 * fills the database and uploads the level that the downloads fetch. It then runs RunClients for
 * 10 clients and for the benchmark's argument, with one duration.
 */
#include "bench/service_bench.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

// 100 clients at once against 10 in the same run, each for RAVELWICK_BENCH_SECONDS (30 by default), every
// client logging in now and then and otherwise submitting signed runs, reading the score list, fetching a
// replay and downloading a level, on a level that already holds 20,000 runs. Reported: requests per second,
// the 99th percentile latency, the ratio of the two p99s (goal: at most 10x) and the failed requests (goal:
// none).
namespace
{
using namespace service_bench;

// Result of one RunClients call: p99 is in seconds, and errors counts failed registrations as well
// as failed timed requests.
struct LoadResult
{
    double requestsPerSecond = 0;
    double p99 = 0;
    int64_t errors = 0;
};

double LoadSeconds()
{
    const char* text = std::getenv("RAVELWICK_BENCH_SECONDS");
    // An unset, non-numeric, zero or negative value falls back to 30: "0.5" gives half a second,
    // and "abc" gives 30 because atof returns 0 for it.
    return text != nullptr && std::atof(text) > 0 ? std::atof(text) : 30.0;
}

// firstPlayer offsets account names so that successive calls on one service register different
// users: the 10-client call uses load0 to load9, and the next call starts at load10.
LoadResult RunClients(int port, int clients, int firstPlayer, double seconds)
{
    std::mutex lock;
    std::vector<double> latencies;
    std::atomic<int64_t> errors = 0;
    std::atomic<bool> go = false;
    std::vector<std::thread> threads;
    std::atomic<int> ready = 0;
    for (int c = 0; c < clients; ++c)
    {
        threads.emplace_back(
            [&, c]
            {
                Client client(port);
                // Seeded per client, so each client draws the same scores and signing randomness
                // on every run.
                std::mt19937 random(c + 1);
                const std::string name = "load" + std::to_string(firstPlayer + c);
                const Form account = {{"username", name}, {"password", "pw"}};
                Form registration = account;
                registration.push_back({"email", name + "@example.org"});
                if (client.Post("/gi/register.php", registration) != "0")
                    ++errors;
                std::optional<Login> login;
                std::vector<double> mine;
                // Registration is untimed: each thread reports ready and spins until the main
                // thread sets go, so the timed loops all start together.
                ++ready;
                while (!go)
                    std::this_thread::yield();
                const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
                // The replay id starts as "1" and becomes the text after "0_" of each accepted
                // submission, so step 2, which comes before the first submission, fetches replay
                // 1.
                std::string replay = "1";
                for (uint32_t step = 0; std::chrono::steady_clock::now() < end; ++step)
                {
                    const auto start = std::chrono::steady_clock::now();
                    bool ok = true;
                    // Steps 0 and 1 of every twenty log in; the other eighteen rotate by step % 4,
                    // so steps 2, 3, 4 and 5 fetch a replay, download, submit and read the list.
                    switch (step % 20)
                    {
                    case 0:
                        ok = client.Post("/gi/login.php", account) == "0";
                        break;
                    case 1:
                        login =
                            ReadLogin(client.Post("/backend1/login_vorne_debug.php", BackendLoginForm(name)));
                        ok = login.has_value();
                        break;
                    default:
                        switch (step % 4)
                        {
                        case 0:
                        {
                            const auto reply =
                                client.Post("/backend1/submit_score.php",
                                            SignedScore(*login, 30000 + random() % 50000, random));
                            ok = reply && reply->compare(0, 2, "0_") == 0;
                            if (ok)
                                replay = reply->substr(2);
                            break;
                        }
                        case 1:
                            ok = IsScoreList(
                                client.Post("/backend1/get_scores.php",
                                            {{"level", kLevel}, {"user", std::to_string(login->userId)}}));
                            break;
                        case 2:
                        {
                            const auto reply = client.Post("/backend1/get_replay.php", {{"replay", replay}});
                            ok = reply && reply->compare(0, 7, "VX_RPL2") == 0;
                            break;
                        }
                        default:
                        {
                            const auto reply = client.Post("/gi/downloader.php", {{"id", "1"}});
                            ok = reply && reply->compare(0, 6, "VX_LVL") == 0;
                        }
                        }
                    }
                    // Failed requests are timed too, so they count in the p99 and in requests per
                    // second.
                    mine.push_back(Seconds(std::chrono::steady_clock::now() - start));
                    if (!ok)
                        ++errors;
                    // Nothing more can be signed without a login.
                    if (step % 20 != 0 && !login)
                        break;
                }
                // Each thread merges its latencies once, at the end, keeping the lock off the
                // request path.
                std::lock_guard guard(lock);
                latencies.insert(latencies.end(), mine.begin(), mine.end());
            });
    }
    // The clock starts only after every thread has registered, and it stops when the last thread
    // joins, including any request that runs past its deadline.
    while (ready < clients)
        std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    LoadResult result;
    result.requestsPerSecond =
        static_cast<double>(latencies.size()) / Seconds(std::chrono::steady_clock::now() - start);
    result.p99 = Percentile(latencies, 0.99);
    result.errors = errors;
    return result;
}

void BM_ConcurrentClients(benchmark::State& state)
{
    RunningService service;
    service.Fill([](SqliteDatabase& db) { AddScores(db, 20000, 2000); });
    {
        Client uploader(service.Port());
        // RunClients downloads id 1, so this upload must come back as hills-1; any other reply
        // aborts the benchmark.
        if (uploader.Post(
                "/gi/uploaderBackend.php",
                {{"name", "hills"}, {"token", "AbCdEf0123456789"}, {"type", "1"}, {"data", LevelFile()}}) !=
            "0_hills-1")
            std::abort();
    }
    const double seconds = LoadSeconds();
    LoadResult few, many;
    for (auto _ : state)
    {
        few = RunClients(service.Port(), 10, 0, seconds);
        many = RunClients(service.Port(), static_cast<int>(state.range(0)), 10, seconds);
        // Reports the configured duration rather than a measured one.
        state.SetIterationTime(seconds);
    }
    state.counters["rps_10"] = few.requestsPerSecond;
    state.counters["p99_10_ms"] = few.p99 * 1e3;
    state.counters["rps"] = many.requestsPerSecond;
    state.counters["p99_ms"] = many.p99 * 1e3;
    state.counters["p99_x_10"] = many.p99 / few.p99;
    state.counters["errors"] = static_cast<double>(few.errors + many.errors);
}
BENCHMARK(BM_ConcurrentClients)->Arg(100)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
} // namespace
