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

#include "bench/repository.h"
#include "graphics/image.h"
#include "graphics/png.h"

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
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
using Clock = std::chrono::steady_clock;

namespace
{
constexpr uint32_t kSide = 32;
constexpr const char* kScreen = "1200x675x24";
constexpr int kRounds = 3;
constexpr auto kWarmUp = std::chrono::milliseconds(1500);
constexpr auto kMeasure = std::chrono::milliseconds(3000);

// A child process whose stdout and stderr come back through one pipe, read line by line.
class Child
{
public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& cwd,
          int passFd = -1)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0)
        {
            ::dup2(fds[1], 1);
            ::dup2(fds[1], 2);
            if (passFd >= 0)
                ::dup2(passFd, 3);
            if (!cwd.empty() && ::chdir(cwd.c_str()) != 0)
                ::_exit(127);
            for (const std::string& entry : env)
                ::putenv(const_cast<char*>(entry.c_str()));
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        fd_ = fds[0];
    }
    ~Child()
    {
        if (pid_ > 0)
        {
            ::kill(pid_, SIGTERM);
            const auto end = Clock::now() + std::chrono::seconds(5);
            while (::waitpid(pid_, nullptr, WNOHANG) == 0)
            {
                if (Clock::now() > end)
                {
                    ::kill(pid_, SIGKILL);
                    ::waitpid(pid_, nullptr, 0);
                    break;
                }
                ::usleep(10000);
            }
        }
        if (fd_ >= 0)
            ::close(fd_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The next whole line, or nothing once the deadline passes or the child's output ends.
    std::optional<std::string> ReadLine(Clock::time_point deadline)
    {
        for (;;)
        {
            const size_t end = buffer_.find('\n');
            if (end != std::string::npos)
            {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0 || fd_ < 0)
                return std::nullopt;
            pollfd entry{fd_, POLLIN, 0};
            if (::poll(&entry, 1, int(left.count())) <= 0)
                continue;
            char chunk[4096];
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n <= 0)
                return std::nullopt;
            buffer_.append(chunk, size_t(n));
        }
    }

    pid_t Pid() const { return pid_; }

    // Whether the child has ended (then it is reaped and not signalled again).
    bool Ended()
    {
        if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) != 0)
            pid_ = -1;
        return pid_ <= 0;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string buffer_;
};

// A private X server; the display name, empty when it did not start.
class XServer
{
public:
    explicit XServer(const std::string& screen)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        server_ = std::make_unique<Child>(
            std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"},
            std::vector<std::string>{}, fs::path{}, fds[1]);
        ::close(fds[1]);
        std::string number;
        char c;
        pollfd entry{fds[0], POLLIN, 0};
        while (::poll(&entry, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (!number.empty())
            display = ":" + number;
    }
    std::string display;

private:
    std::unique_ptr<Child> server_;
};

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

// The size of the one window shown on a display ("none" when there is none, "several" when more).
std::string WindowSize(const std::string& displayName)
{
    Display* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr)
        return "unknown";
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::string size = "none";
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) == 0 ||
                attributes.map_state != IsViewable)
                continue;
            size = size == "none" ? std::to_string(attributes.width) + "x" + std::to_string(attributes.height)
                                  : "several";
        }
        if (children != nullptr)
            XFree(children);
    }
    XCloseDisplay(display);
    return size;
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
        fs::create_directories(work_ / "home");
        // A game started under a runtime folder where another one runs hands its command line over and
        // exits: the benchmark's game gets a folder of its own.
        fs::create_directories(work_ / "run");
        fs::permissions(work_ / "run", fs::perms::owner_all, fs::perm_options::replace);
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
    ~Programs()
    {
        std::error_code ignored;
        fs::remove_all(work_, ignored);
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
        return {"DISPLAY=" + display,
                "XDG_DATA_HOME=" + (work_ / "home").string(),
                "XDG_CONFIG_HOME=" + (work_ / "home").string(),
                "XDG_RUNTIME_DIR=" + (work_ / "run").string(),
                "RAVELWICK_NO_MESSAGE_BOXES=1",
                "SDL_AUDIODRIVER=dummy",
                "ALSOFT_DRIVERS=null"};
    }

private:
    fs::path work_ = fs::temp_directory_path() / ("ravelwick-bench-" + std::to_string(::getpid()));
};

double Ratio(double a, double b)
{
    return b == 0.0 ? 0.0 : a / b;
}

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
    state.counters["engine_over_floor"] = Ratio(engine.fps, plain.fps);
    state.counters["engine_over_love"] = Ratio(engine.fps, love.fps);
    // The same comparison in processor time per frame (greater is better for the engine).
    state.counters["cpu_floor_over_engine"] = Ratio(plain.cpuMsPerFrame, engine.cpuMsPerFrame);
    state.counters["cpu_love_over_engine"] = Ratio(love.cpuMsPerFrame, engine.cpuMsPerFrame);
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
    state.counters["instr_floor_over_engine"] = Ratio(plain, engine);
    state.counters["instr_love_over_engine"] = Ratio(love, engine);
}
} // namespace

BENCHMARK(SpriteFrames)->Arg(1000)->Arg(5000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(SpriteInstructions)->Arg(5000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);
