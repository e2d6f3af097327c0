// Frames per second on llvmpipe at a fixed count of moving 32 x 32 sprites, measured in one run for
// three programs, each on its own 1200 x 675 Xvfb screen. All three draw the same 1200 x 675 picture
// (N balls over black) and present it in a 1200 x 675 window, so each clears, shades and presents the
// same pixels:
// - the engine: a script draws N sprites each frame through a sprite buffer into its 1200 x 675 view
//   (depth buffer, offscreen view target copied onto the window); it asks for full screen from the
//   start, so its window takes the screen's size and the view fills it without letterbox bars;
// - the plain floor (bench/sprite_floor): bare OpenGL, one buffer, one draw, no depth, no offscreen
//   target, drawing straight into its 1200 x 675 window;
// - LÖVE drawing the same ball N times in a 1200 x 675 window.
// Reports the three rates and the engine's ratio to each, in frames per second and in processor time
// per frame (all threads), and prints each program's window size. The machine may be busy, so the
// programs take turns for a few rounds and each keeps its best round. Instructions per frame, which do
// not depend on the machine's load, come from scripts/instructions-per-frame (`make bench-instructions`).

#include "bench/child_programs.h"
#include "bench/repository.h"
#include "graphics/image.h"
#include "graphics/png.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using bench::Child;
using bench::Clock;
using bench::WindowSize;
using bench::XServer;

namespace
{
constexpr uint32_t kSide = 32;
constexpr const char* kScreen = "1200x675x24";
constexpr int kRounds = 3;
constexpr auto kWarmUp = std::chrono::milliseconds(1500);
constexpr auto kMeasure = std::chrono::milliseconds(3000);

uint32_t Texel(uint32_t x, uint32_t y)
{
    const bool inside = (x - 16) * (x - 16) + (y - 16) * (y - 16) < 15 * 15;
    return inside ? 0xFF000000u | (x * 8) << 16 | (y * 8) << 8 | 0x80 : 0;
}

// Processor time a process and all its threads have used so far, in milliseconds (0 when unknown).
double ProcessorMilliseconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0.0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long user = 0;
    unsigned long long system = 0;
    // State is field 3; user and system time are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i)
    {
        if (i == 14)
            user = std::stoull(field);
        if (i == 15)
            system = std::stoull(field);
    }
    return double(user + system) * 1000.0 / double(::sysconf(_SC_CLK_TCK));
}

struct Rate
{
    double fps = 0.0;
    // Processor time per frame over all threads: steadier than the rate on a busy machine.
    double cpuMsPerFrame = 0.0;
};

// One run's rate, from the output lines "tick" the program prints every 10 frames.
Rate MeasureRate(Child& child)
{
    const auto start = Clock::now();
    std::optional<Clock::time_point> first;
    double firstCpu = 0.0;
    double lastCpu = 0.0;
    int ticks = 0;
    Clock::time_point last;
    while (Clock::now() - start < kWarmUp + kMeasure + std::chrono::seconds(20))
    {
        const std::optional<std::string> line =
            child.ReadLine(start + kWarmUp + kMeasure + std::chrono::seconds(20));
        if (!line)
            break;
        if (line->rfind("tick", 0) != 0)
            continue;
        const auto now = Clock::now();
        if (!first)
        {
            if (now - start >= kWarmUp)
            {
                first = now;
                firstCpu = ProcessorMilliseconds(child.Pid());
            }
            continue;
        }
        ++ticks;
        last = now;
        lastCpu = ProcessorMilliseconds(child.Pid());
        if (now - *first >= kMeasure)
            break;
    }
    Rate rate;
    if (!first || ticks == 0)
        return rate;
    rate.fps = ticks * 10.0 / std::chrono::duration<double>(last - *first).count();
    rate.cpuMsPerFrame = (lastCpu - firstCpu) / (ticks * 10.0);
    return rate;
}

std::string EngineScript(uint32_t count)
{
    return R"(
qo_render_scene@ scene;
qo_entity_sprites sprites;
int frame = 0;
void initialise()
{
    create_sprite_buffer("sprites", 1020, 1020, 0);
    qo_sprite_builder@ builder = qo_sprite_builder("bench");
    builder.set_path("bench/");
    builder.add(16, 16, "ball");
    builder.build();
    build_virtual_texture_space();
    @scene = qo_render_scene(1, 1);
    add_scene_to_renderer(scene);
    sprites.cache("bench");
    sprites.add_sprite_set("bench", 0);
    sprites.set_buffer("sprites");
}
void main()
{
    frame++;
    if (frame % 10 == 0)
        print("tick\n");
}
void draw()
{
    for (uint i = 0; i < )" +
           std::to_string(count) + R"(; i++)
        sprites.draw(scene, 0, 0, "ball", 0, 0, float((i * 37 + frame) % 1160) - 580.0f,
                     float((i * 53) % 640) - 320.0f, 0, 1, 1, 0xFFFFFFFF);
}
)";
}

std::string LoveScript(uint32_t count)
{
    return R"(
local image
local frame = 0
function love.load()
    local data = love.image.newImageData(32, 32)
    data:mapPixel(function(x, y)
        if (x - 16) * (x - 16) + (y - 16) * (y - 16) < 225 then
            return x * 8 / 255, y * 8 / 255, 128 / 255, 1
        end
        return 0, 0, 0, 0
    end)
    image = love.graphics.newImage(data)
end
function love.update(dt)
    frame = frame + 1
    if frame % 10 == 0 then
        io.write("tick\n")
        io.flush()
    end
end
function love.draw()
    for i = 0, )" +
           std::to_string(count) + R"( - 1 do
        love.graphics.draw(image, (i * 37 + frame) % 1160 + 4, (i * 53) % 640 + 3)
    end
end
)";
}

// The three programs set up to draw N sprites in a private folder, removed again at the end.
class Programs
{
public:
    explicit Programs(uint32_t count)
    {
        const fs::path repo = RepositoryRoot();
        const fs::path build = fs::canonical("/proc/self/exe").parent_path().parent_path();
        const fs::path exe = build / "app" / "ravelwick";
        const fs::path floorExe = build / "bench" / "sprite_floor";
        if (!fs::exists(exe) || !fs::exists(floorExe))
        {
            error = "no game executable at " + exe.string() + " or no floor at " + floorExe.string();
            return;
        }
        fs::create_directories(work_ / "game/content_src/sprites/bench");
        fs::create_directories(work_ / "game/content");
        fs::create_directories(work_ / "game/content_src/scripts/source");
        fs::create_directories(work_ / "love");
        fs::copy(repo / "game/content/shaders", work_ / "game/content/shaders",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        qoImage ball;
        ball.Create(kSide, kSide);
        for (uint32_t y = 0; y < kSide; ++y)
            for (uint32_t x = 0; x < kSide; ++x)
                ball.SetPixel(x, y, Texel(x, y));
        write_png_file(ball, (work_ / "game/content_src/sprites/bench/ball0001.png").string());
        std::ofstream(work_ / "love/conf.lua") << "function love.conf(t)\n  t.window.width = 1200\n"
                                                  "  t.window.height = 675\n  t.window.vsync = 0\nend\n";
        std::ofstream(work_ / "game/content_src/scripts/source/main.cpp") << EngineScript(count);
        std::ofstream(work_ / "love/main.lua") << LoveScript(count);
        fs::copy_file(exe, work_ / "game/ravelwick", fs::copy_options::overwrite_existing);
        engine = {{(work_ / "game/ravelwick").string()}, work_ / "game"};
        plain = {{floorExe.string(), std::to_string(count)}, work_};
        love = {{"love", (work_ / "love").string()}, work_};
    }
    Programs(const Programs&) = delete;
    Programs& operator=(const Programs&) = delete;

    struct Command
    {
        std::vector<std::string> argv;
        fs::path cwd;
    };
    Command engine;
    Command plain;
    Command love;
    std::string error;
    const fs::path& Work() const { return work_; }
    std::vector<std::string> Environment(const std::string& display) const
    {
        std::vector<std::string> env = folder_.Environment(display);
        env.push_back("ALSOFT_DRIVERS=null");
        return env;
    }

private:
    bench::WorkFolder folder_{"ravelwick-bench"};
    const fs::path& work_ = folder_.Root();
};

void SpriteFrames(benchmark::State& state)
{
    const uint32_t count = uint32_t(state.range(0));
    const Programs programs(count);
    if (!programs.error.empty())
    {
        state.SkipWithError(programs.error.c_str());
        return;
    }
    // One program's rate on a fresh X server.
    auto run = [&](const char* name, const Programs::Command& command)
    {
        XServer x(kScreen);
        Child child(command.argv, programs.Environment(x.display), command.cwd);
        const Rate rate = MeasureRate(child);
        std::fprintf(stderr, "%s %u sprites in a %s window: %.1f fps, %.1f ms processor time per frame\n",
                     name, count, WindowSize(x.display).c_str(), rate.fps, rate.cpuMsPerFrame);
        return rate;
    };
    // Each program's best round: the highest rate and the least processor time.
    auto keepBest = [](Rate& best, const Rate& rate)
    {
        best.fps = std::max(best.fps, rate.fps);
        if (rate.cpuMsPerFrame > 0.0 &&
            (best.cpuMsPerFrame == 0.0 || rate.cpuMsPerFrame < best.cpuMsPerFrame))
            best.cpuMsPerFrame = rate.cpuMsPerFrame;
    };
    Rate engine;
    Rate plain;
    Rate love;
    for (auto _ : state)
    {
        for (int round = 0; round < kRounds; ++round)
        {
            keepBest(engine, run("engine", programs.engine));
            keepBest(plain, run("floor", programs.plain));
            keepBest(love, run("love", programs.love));
        }
    }
    state.counters["engine_fps"] = engine.fps;
    state.counters["floor_fps"] = plain.fps;
    state.counters["love_fps"] = love.fps;
    state.counters["engine_over_floor"] = bench::Ratio(engine.fps, plain.fps);
    state.counters["engine_over_love"] = bench::Ratio(engine.fps, love.fps);
    // The same comparison in processor time per frame (greater is better for the engine).
    state.counters["cpu_floor_over_engine"] = bench::Ratio(plain.cpuMsPerFrame, engine.cpuMsPerFrame);
    state.counters["cpu_love_over_engine"] = bench::Ratio(love.cpuMsPerFrame, engine.cpuMsPerFrame);
}

// The instructions one callgrind dump counted (its "summary:" line), 0 when it has none.
double DumpedInstructions(const fs::path& dump)
{
    std::ifstream in(dump);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("summary:", 0) == 0)
            return std::strtod(line.c_str() + 8, nullptr);
    return 0.0;
}

// Instructions per frame of one program under callgrind, with llvmpipe on the drawing thread alone:
// callgrind dumps what all threads ran before each buffer swap, so each dump is one frame. The first
// frames (start-up, shaders compiled on first use) are skipped and the next ones averaged. Does not
// depend on how busy the machine is; 0 when the program did not get that far.
double InstructionsPerFrame(const Programs& programs, const char* name, const Programs::Command& command)
{
    constexpr int kSkipped = 4;
    // Frames differ in what a script's garbage collector or the logic thread did in them: a dozen even
    // that out.
    constexpr int kMeasured = 12;
    XServer x(kScreen);
    const fs::path dumps = programs.Work() / (std::string("callgrind-") + name);
    fs::create_directories(dumps);
    std::vector<std::string> argv = {
        "valgrind",        "--tool=callgrind",         "--dump-before=SDL_GL_SwapWindow",
        "--dump-instr=no", "--smc-check=all-non-file", "--callgrind-out-file=" + (dumps / "out.%p").string()};
    argv.insert(argv.end(), command.argv.begin(), command.argv.end());
    std::vector<std::string> env = programs.Environment(x.display);
    env.push_back("LP_NUM_THREADS=0");
    Child child(argv, env, command.cwd);
    const std::string pid = std::to_string(child.Pid());
    auto dump = [&](int n) { return dumps / ("out." + pid + "." + std::to_string(n)); };
    // A dump is complete once the next one has begun.
    const auto deadline = Clock::now() + std::chrono::minutes(20);
    while (!fs::exists(dump(kSkipped + kMeasured + 1)))
    {
        if (Clock::now() > deadline)
            return 0.0;
        // Its output is read so that it never waits on a full pipe.
        if (!child.ReadLine(Clock::now() + std::chrono::milliseconds(500)))
        {
            if (child.Ended())
                return 0.0;
            ::usleep(100000);
        }
    }
    double sum = 0.0;
    for (int n = kSkipped + 1; n <= kSkipped + kMeasured; ++n)
        sum += DumpedInstructions(dump(n));
    return sum / kMeasured;
}

// The same three programs counted in instructions per frame; slow (minutes), so `make bench` leaves it
// out and `make bench-instructions` runs it.
void SpriteInstructions(benchmark::State& state)
{
    const uint32_t count = uint32_t(state.range(0));
    const Programs programs(count);
    if (!programs.error.empty())
    {
        state.SkipWithError(programs.error.c_str());
        return;
    }
    double engine = 0.0;
    double plain = 0.0;
    double love = 0.0;
    for (auto _ : state)
    {
        // Counts do not depend on load, so the three run side by side.
        std::thread engineRun([&] { engine = InstructionsPerFrame(programs, "engine", programs.engine); });
        std::thread plainRun([&] { plain = InstructionsPerFrame(programs, "floor", programs.plain); });
        love = InstructionsPerFrame(programs, "love", programs.love);
        engineRun.join();
        plainRun.join();
    }
    std::fprintf(stderr,
                 "%u sprites, millions of instructions per frame: engine %.1f, floor %.1f, love %.1f\n",
                 count, engine / 1e6, plain / 1e6, love / 1e6);
    state.counters["engine_Minstr"] = engine / 1e6;
    state.counters["floor_Minstr"] = plain / 1e6;
    state.counters["love_Minstr"] = love / 1e6;
    // Greater is better for the engine.
    state.counters["instr_floor_over_engine"] = bench::Ratio(plain, engine);
    state.counters["instr_love_over_engine"] = bench::Ratio(love, engine);
}
} // namespace

BENCHMARK(SpriteFrames)->Arg(1000)->Arg(5000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(SpriteInstructions)->Arg(5000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);
