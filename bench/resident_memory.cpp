// Resident memory of the sample game standing in its level against a LÖVE hello-world, both in a
// 1600 x 1000 window on a 1600 x 1000 Xvfb screen of their own, measured in one run. The game runs on a
// copy of game/ as a fresh clone has it and is measured twice: at its first start, which builds the
// sprite sets, fonts and script cache, and at its second, which loads them. Each program is read once it
// has settled: the game some seconds after it said "game: running", LÖVE as long after its window came
// up. The game's own memory line (RAVELWICK_MEMORY_REPORT) gives the breakdown: heap in use (the pool's
// chunks and a software driver's buffers are heap blocks too), heap kept free, pool, driver buffers.
// Reports mebibytes and the game's ratio to LÖVE (less is better); the goal is at most 2.2.

#include "bench/child_programs.h"
#include "bench/repository.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using bench::Child;
using bench::Clock;
using bench::WindowSize;
using bench::XServer;

namespace
{
constexpr const char* kScreen = "1600x1000x24";
constexpr auto kStartDeadline = std::chrono::seconds(120);
constexpr auto kSettle = std::chrono::seconds(6);

struct Reading
{
    double residentMiB = 0.0;
    // From the game's memory line; all 0 for LÖVE.
    double heapInUseMiB = 0.0;
    double heapFreeMiB = 0.0;
    double poolMiB = 0.0;
    double driverMiB = 0.0;
    std::string window;
};

// VmRSS of a process in MiB, 0 when it cannot be read.
double ResidentMiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0.0;
}

// "memory: resident R MiB, heap in use H MiB, heap free F MiB, pool P MiB, driver buffers D MiB"
bool ParseMemoryLine(const std::string& line, Reading& reading)
{
    double resident = 0.0;
    return std::sscanf(line.c_str(),
                       "memory: resident %lf MiB, heap in use %lf MiB, heap free %lf MiB, pool %lf MiB, "
                       "driver buffers %lf MiB",
                       &resident, &reading.heapInUseMiB, &reading.heapFreeMiB, &reading.poolMiB,
                       &reading.driverMiB) == 5;
}

// The game's folder as a fresh clone has it, in a private folder removed again at the end, and LÖVE's
// hello-world beside it.
class Programs
{
public:
    Programs()
    {
        const fs::path repo = RepositoryRoot();
        const fs::path exe =
            fs::canonical("/proc/self/exe").parent_path().parent_path() / "app" / "ravelwick";
        const fs::path fonts = "/usr/share/fonts/truetype/dejavu";
        if (!fs::exists(exe))
        {
            error = "no game executable at " + exe.string();
            return;
        }
        fs::create_directories(work_ / "game");
        for (const char* tree : {"content", "content_src"})
            fs::copy(repo / "game" / tree, work_ / "game" / tree, fs::copy_options::recursive);
        for (const char* generated : {"content/scripts", "content/sprites", "content_src/scripts/as",
                                      "content_src/sprites_debug", "content_src/fonts"})
            fs::remove_all(work_ / "game" / generated);
        fs::create_directories(work_ / "game/content_src/fonts");
        for (const char* font : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
            fs::copy_file(fonts / font, work_ / "game/content_src/fonts" / font);
        fs::copy_file(exe, work_ / "game/ravelwick");
        fs::create_directories(work_ / "love");
        std::ofstream(work_ / "love/conf.lua") << "function love.conf(t)\n  t.window.width = 1600\n"
                                                  "  t.window.height = 1000\nend\n";
        std::ofstream(work_ / "love/main.lua")
            << "function love.draw()\n    love.graphics.print(\"Hello World\", 400, 300)\nend\n";
    }
    Programs(const Programs&) = delete;
    Programs& operator=(const Programs&) = delete;

    std::string error;

    // The game until it stands in its level, then settled.
    Reading Game() const
    {
        XServer x(kScreen);
        std::vector<std::string> env = folder_.Environment(x.display);
        env.push_back("RAVELWICK_MEMORY_REPORT=1");
        Child child({(work_ / "game/ravelwick").string()}, env, work_ / "game");
        Reading reading;
        const auto deadline = Clock::now() + kStartDeadline;
        std::optional<Clock::time_point> settled;
        while (!settled || Clock::now() < *settled)
        {
            const std::optional<std::string> line = child.ReadLine(settled ? *settled : deadline);
            if (!line)
            {
                if (!settled)
                    return reading;
                continue;
            }
            if (!settled && line->find("game: running") != std::string::npos)
                settled = Clock::now() + kSettle;
            else if (settled)
                ParseMemoryLine(*line, reading);
        }
        reading.residentMiB = ResidentMiB(child.Pid());
        reading.window = WindowSize(x.display);
        return reading;
    }

    Reading Love() const
    {
        XServer x(kScreen);
        Child child({"love", (work_ / "love").string()}, folder_.Environment(x.display), work_);
        const auto settled = Clock::now() + kSettle;
        while (Clock::now() < settled)
            child.ReadLine(settled);
        Reading reading;
        reading.residentMiB = ResidentMiB(child.Pid());
        reading.window = WindowSize(x.display);
        return reading;
    }

private:
    bench::WorkFolder folder_{"ravelwick-memory"};
    const fs::path& work_ = folder_.Root();
};

void ResidentMemory(benchmark::State& state)
{
    const Programs programs;
    if (!programs.error.empty())
    {
        state.SkipWithError(programs.error.c_str());
        return;
    }
    Reading love;
    Reading first;
    Reading second;
    for (auto _ : state)
    {
        love = programs.Love();
        first = programs.Game();
        second = programs.Game();
    }
    for (const auto& [name, reading] :
         {std::pair{"love", love}, {"game, first start", first}, {"game, second start", second}})
        std::fprintf(stderr,
                     "%s in a %s window: resident %.1f MiB (heap in use %.1f, heap free %.1f, pool %.1f, "
                     "driver buffers %.1f)\n",
                     name, reading.window.c_str(), reading.residentMiB, reading.heapInUseMiB,
                     reading.heapFreeMiB, reading.poolMiB, reading.driverMiB);
    if (first.residentMiB == 0.0 || second.residentMiB == 0.0 || love.residentMiB == 0.0)
    {
        state.SkipWithError("a program did not get as far as being measured");
        return;
    }
    state.counters["love_MiB"] = love.residentMiB;
    state.counters["first_MiB"] = first.residentMiB;
    state.counters["second_MiB"] = second.residentMiB;
    state.counters["first_over_love"] = bench::Ratio(first.residentMiB, love.residentMiB);
    state.counters["second_over_love"] = bench::Ratio(second.residentMiB, love.residentMiB);
    state.counters["heap_in_use_MiB"] = second.heapInUseMiB;
    state.counters["heap_free_MiB"] = second.heapFreeMiB;
    state.counters["pool_MiB"] = second.poolMiB;
    state.counters["driver_MiB"] = second.driverMiB;
}
} // namespace

BENCHMARK(ResidentMemory)->Iterations(1)->Unit(benchmark::kSecond);
