// A generated level of 100 x 100 segments (10,000) against the time of one frame at 60 fps (16.7 ms):
// loading it, a frame of world update with the camera still and with the camera crossing a segment
// border every frame, queueing the draw of a screenful, and the memory the level holds. Each time is
// also set against a baseline measured in the same run: the load against reading the file's bytes, a
// streaming frame against the bare serialisation of the segments it streams, the draw against queueing
// as many plain sprite quads.

#include "bench/generated_level.h"
#include "bench/recording_stage.h"
#include "core/level_location.h"
#include "core/whole_file.h"
#include "world/drawing/scene_drawing.h"
#include "world/level_files/level_file.h"
#include "world/level_files/level_file_io.h"
#include "world/segment_records/segment_writer.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr int32_t kLevelSegments = 100;
constexpr const char* kLevelName = "generated";
constexpr double kMiB = 1024.0 * 1024.0;

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// A fresh folder under the system's temporary folder, the working folder while it lives.
class ScratchFolder
{
public:
    ScratchFolder() : previous_(std::filesystem::current_path())
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ravelwick-large-level-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
        {
            std::perror("mkdtemp");
            std::exit(1);
        }
        path_ = pattern;
        std::filesystem::current_path(path_);
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

// Generates the level in a child process, so that nothing the generator allocated is still held, or
// free for reuse, when the load's memory is measured here.
bool GenerateInChild()
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        _exit(generated_level::Generate(kLevelName, kLevelSegments, kLevelSegments) ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct MemoryFigures
{
    double residentBytes = 0.0;
    double heapBytes = 0.0;
};

// The resident set from /proc/self/statm, and the heap in use (the memory pool's chunks included).
MemoryFigures MemoryNow()
{
    MemoryFigures figures;
    std::ifstream statm("/proc/self/statm");
    double sizePages = 0.0;
    double residentPages = 0.0;
    statm >> sizePages >> residentPages;
    figures.residentBytes = residentPages * double(sysconf(_SC_PAGESIZE));
    const struct mallinfo2 heap = mallinfo2();
    figures.heapBytes = double(heap.uordblks + heap.hblkhd);
    return figures;
}

// The recording renderer with the sprites the generated level names, and a scene bound to them. The
// scene starts empty; the benchmarks load the level into it.
class LevelWorld
{
public:
    LevelWorld()
    {
        SpriteSet& ground = stage_.AddSpriteSet("ground");
        for (int n = 1; n <= 4; ++n)
            plainTile_ = stage_.AddTileSprite(ground, "tile" + std::to_string(n));
        // Filth and spikes: the cap before the first end, five strips, the cap after the second end.
        for (const char* name : {"filth", "spikes"})
            stage_.AddSprite(ground, name, 7,
                             [](uint16_t f) { return SpritePiece{f, 0, 0, 48, 48, 0, -24}; });
        stage_.AddTileSprite(stage_.AddSpriteSet("background"), "tile1");
        SpriteSet& props = stage_.AddSpriteSet("props");
        for (const char* name : {"rock_1", "rock_2", "rock_3", "rock_4", "hill_1"})
            stage_.AddSprite(props, name, 4,
                             [](uint16_t f) { return SpritePiece{f, 0, 0, 60, 80, -40, -60}; });
        qoSpriteManager& manager = stage_.Manager();
        manager.CreateSpriteBuffer("tiles", 2040, 1020);
        manager.CreateSpriteBuffer("props", 2040, 1020);
        tileBuffer_ = manager.FindSpriteBuffer("tiles");

        qo_scene::Services services;
        services.renderer = stage_.renderer.get();
        services.spriteManager = &manager;
        // No level of this name: an empty world until a benchmark loads the generated one.
        scene_ = new qo_scene(services, generated_level::kLayers, generated_level::kSubLayers, "empty");
        stage_.renderer->AddScene(scene_->RenderScene());
        SceneDrawing& drawing = scene_->Drawing();
        drawing.SetTilesetIndex("ground", generated_level::kGroundSet);
        drawing.SetTilesetIndex("background", generated_level::kBackgroundSet);
        drawing.SetPropSetIndex("props", generated_level::kPropSet);
        drawing.SetPropGroupIndex("rock", generated_level::kPropGroup);
        drawing.SetPropGroupIndex("hill", generated_level::kBackdropGroup);
        drawing.SetSpriteBuffer("tiles");
        drawing.SetSpriteBufferProps("props");
    }
    ~LevelWorld() { scene_->Release(); }
    LevelWorld(const LevelWorld&) = delete;
    LevelWorld& operator=(const LevelWorld&) = delete;

    qo_scene& Scene() { return *scene_; }
    SegmentStore& Store() { return scene_->Segments()->Store(); }
    RecordingStage& Stage() { return stage_; }
    static std::string FilePath() { return LevelPath(LevelLocation::Game, kLevelName); }

    // The script's load_level.
    void Load() { LoadLevel(*scene_, kLevelName); }

    // A frame of world update as the scripts run it, with the camera in the middle of segment (x, y).
    void Frame(int32_t x, int32_t y)
    {
        const float half = float(kSegmentWorldSize / 2);
        scene_->set_camera(
            {float(x * kSegmentWorldSize) + half, float(y * kSegmentWorldSize) + half, 1.0f, 0.0f});
        scene_->update();
        scene_->process_pending();
    }

    // Segments of the loaded level that hold a stored blob.
    int64_t StoredSegments()
    {
        int64_t count = 0;
        for (const auto& [key, block] : Store().LevelMap())
            for (int32_t slot = 0; slot < kBlockSlots; ++slot)
                count += block->Slot(slot) ? 1 : 0;
        return count;
    }

    // What a segment costs to stream with nothing around it: its stored blob read into a new segment and
    // the segment written back against that blob.
    void SerialiseRoundTrip(int32_t x, int32_t y)
    {
        const LevelSegment* block =
            Store().FindLevelBlock(FloorDiv(x, kBlockSegments), FloorDiv(y, kBlockSegments));
        const SegmentBlob* stored = block != nullptr ? &block->Slot(BlockSlotOf(x, y)) : nullptr;
        if (stored != nullptr && !*stored)
            stored = nullptr;
        SegmentData segment(x, y, kSegmentTiles, generated_level::kLayers);
        if (stored != nullptr)
            ReadSegmentRecords(segment, *stored);
        const SegmentBlob written = WriteSegment(segment, uint8_t(PositiveMod(x, kBlockSegments)),
                                                 uint8_t(PositiveMod(y, kBlockSegments)), stored);
        benchmark::DoNotOptimize(written.Size());
    }

    // Baseline of the draw: as many plain quads.
    void QueueBaselineQuads(uint32_t count)
    {
        QueuePlainQuads(*scene_->RenderScene(), *plainTile_, tileBuffer_, count);
    }

private:
    RecordingStage stage_;
    Sprite* plainTile_ = nullptr;
    qoSpriteBuffer* tileBuffer_ = nullptr;
    qo_scene* scene_ = nullptr;
};

void SetFrameCounters(benchmark::State& state, double secondsPerFrame)
{
    state.counters["ms"] = secondsPerFrame * 1000.0;
    state.counters["frame_share"] = secondsPerFrame / kFrameSeconds;
}

// Runs first, in a process that has loaded nothing yet: what loading the level and streaming in the
// window around the camera add to the resident set and to the heap.
void BM_MemoryHeld(benchmark::State& state, LevelWorld& world)
{
    MemoryFigures before, loaded, streamed;
    for (auto _ : state)
    {
        before = MemoryNow();
        world.Load();
        loaded = MemoryNow();
        world.Frame(kLevelSegments / 2, kLevelSegments / 2);
        streamed = MemoryNow();
    }
    const double fileBytes = double(std::filesystem::file_size(LevelWorld::FilePath()));
    state.counters["file_MiB"] = fileBytes / kMiB;
    state.counters["rss_load_MiB"] = (loaded.residentBytes - before.residentBytes) / kMiB;
    state.counters["rss_window_MiB"] = (streamed.residentBytes - loaded.residentBytes) / kMiB;
    state.counters["heap_load_MiB"] = (loaded.heapBytes - before.heapBytes) / kMiB;
    state.counters["heap_window_MiB"] = (streamed.heapBytes - loaded.heapBytes) / kMiB;
    state.counters["rss_over_file"] = (loaded.residentBytes - before.residentBytes) / fileBytes;
}

// load_level of the whole level, against reading the file's bytes alone.
void BM_LoadLevel(benchmark::State& state, LevelWorld& world)
{
    std::vector<uint8_t> bytes;
    double readSeconds = 0.0;
    double loadSeconds = 0.0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        ReadWholeFile(LevelWorld::FilePath(), bytes, kMaxLevelFileBytes);
        const Clock::time_point read = Clock::now();
        world.Load();
        const Clock::time_point loaded = Clock::now();
        benchmark::DoNotOptimize(bytes.data());
        readSeconds += Seconds(start, read);
        loadSeconds += Seconds(read, loaded);
        state.SetIterationTime(Seconds(read, loaded));
    }
    SetFrameCounters(state, loadSeconds / double(state.iterations()));
    state.counters["over_file_read"] = loadSeconds / readSeconds;
    state.counters["segments"] = double(world.StoredSegments());
}

// Frames of world update (update and process_pending) with the camera moving by (dx, dy) segments a
// frame, back and forth across the middle of the level; a streaming frame is set against reading and
// writing back the segments it streamed in, one by one.
void BM_UpdateFrame(benchmark::State& state, LevelWorld& world, int32_t dx, int32_t dy)
{
    constexpr int32_t kLow = 20;
    constexpr int32_t kHigh = kLevelSegments - 20;
    int32_t x = kLevelSegments / 2;
    int32_t y = kLevelSegments / 2;
    world.Load();
    world.Frame(x, y);
    const SegmentManager& segments = *world.Scene().Segments();
    double frameSeconds = 0.0;
    double baselineSeconds = 0.0;
    int64_t streamed = 0;
    for (auto _ : state)
    {
        if (x + dx < kLow || x + dx > kHigh)
            dx = -dx;
        if (y + dy < kLow || y + dy > kHigh)
            dy = -dy;
        x += dx;
        y += dy;
        const int32_t oldX0 = segments.X0(), oldX1 = segments.X1(), oldY0 = segments.Y0(),
                      oldY1 = segments.Y1();
        const Clock::time_point start = Clock::now();
        world.Frame(x, y);
        const Clock::time_point framed = Clock::now();
        for (int32_t sy = segments.Y0(); sy <= segments.Y1(); ++sy)
        {
            for (int32_t sx = segments.X0(); sx <= segments.X1(); ++sx)
            {
                if (sx < oldX0 || sx > oldX1 || sy < oldY0 || sy > oldY1)
                {
                    world.SerialiseRoundTrip(sx, sy);
                    ++streamed;
                }
            }
        }
        baselineSeconds += Seconds(framed, Clock::now());
        frameSeconds += Seconds(start, framed);
        state.SetIterationTime(Seconds(start, framed));
    }
    SetFrameCounters(state, frameSeconds / double(state.iterations()));
    state.counters["streamed"] = double(streamed) / double(state.iterations());
    if (streamed > 0)
        state.counters["over_serialisation"] = frameSeconds / baselineSeconds;
}

// Queueing the draw of a screenful in the middle of the level, as a draw() of a level script does: every
// tile layer, the props and the backdrop props. Against queueing as many plain sprite quads.
void BM_DrawScreenful(benchmark::State& state, LevelWorld& world)
{
    world.Load();
    world.Frame(kLevelSegments / 2, kLevelSegments / 2);
    qo_scene& scene = world.Scene();
    qo_render_scene& render = *scene.RenderScene();
    double drawSeconds = 0.0;
    double plainSeconds = 0.0;
    uint32_t quads = 0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        scene.Drawing().DrawTiles(0, generated_level::kLayers - 1, false);
        scene.Drawing().DrawProps(float(kFrameSeconds));
        scene.Drawing().DrawBackdropProps();
        const Clock::time_point drawn = Clock::now();
        quads = QueuedQuads(render);
        world.Stage().ClearQueues(render);
        const Clock::time_point plainStart = Clock::now();
        world.QueueBaselineQuads(quads);
        const Clock::time_point plainEnd = Clock::now();
        world.Stage().ClearQueues(render);
        drawSeconds += Seconds(start, drawn);
        plainSeconds += Seconds(plainStart, plainEnd);
        state.SetIterationTime(Seconds(start, drawn));
    }
    SetFrameCounters(state, drawSeconds / double(state.iterations()));
    state.counters["quads"] = quads;
    state.counters["over_plain_quads"] = drawSeconds / plainSeconds;
}

// The console output, then a summary of the figures against the frame budget.
class BudgetReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                results_[BaseName(run.benchmark_name())] = run.counters;
        }
    }

    void PrintSummary() const
    {
        struct Line
        {
            const char* benchmark;
            const char* label;
            const char* ratio;
            const char* baseline;
        };
        static constexpr Line kLines[] = {
            {"BM_LoadLevel", "load_level", "over_file_read", "reading the file"},
            {"BM_UpdateFrame/still", "update, camera still", nullptr, nullptr},
            {"BM_UpdateFrame/crossing_x", "update, crossing a column", "over_serialisation",
             "bare serialisation"},
            {"BM_UpdateFrame/crossing_diagonal", "update, crossing diagonally", "over_serialisation",
             "bare serialisation"},
            {"BM_DrawScreenful", "draw a screenful", "over_plain_quads", "plain sprite quads"},
        };
        std::printf("Against the %.1f ms of a 60 fps frame:\n", kFrameSeconds * 1000.0);
        for (const Line& line : kLines)
        {
            const double ms = Value(line.benchmark, "ms");
            if (ms < 0.0)
                continue;
            std::printf("  %-36s %9.3f ms %7.1f %%", line.label, ms,
                        Value(line.benchmark, "frame_share") * 100.0);
            if (line.ratio != nullptr && Value(line.benchmark, line.ratio) >= 0.0)
                std::printf(", %.2fx %s", Value(line.benchmark, line.ratio), line.baseline);
            std::printf("\n");
        }
        // Whole frames of world work: an update, then the draw of what it left.
        const double draw = Value("BM_DrawScreenful", "ms");
        for (const Line& line : {kLines[1], kLines[3]})
        {
            const double update = Value(line.benchmark, "ms");
            if (update >= 0.0 && draw >= 0.0)
                std::printf("  %-36s %9.3f ms %7.1f %%\n", (std::string(line.label) + " + draw").c_str(),
                            update + draw, (update + draw) / (kFrameSeconds * 1000.0) * 100.0);
        }
        if (Value("BM_MemoryHeld", "file_MiB") >= 0.0)
        {
            std::printf(
                "  memory: level file %.1f MiB; the load holds %.1f MiB resident (%.2fx the file), %.1f MiB "
                "of heap; the streamed window %.1f MiB resident, %.1f MiB of heap\n",
                Value("BM_MemoryHeld", "file_MiB"), Value("BM_MemoryHeld", "rss_load_MiB"),
                Value("BM_MemoryHeld", "rss_over_file"), Value("BM_MemoryHeld", "heap_load_MiB"),
                Value("BM_MemoryHeld", "rss_window_MiB"), Value("BM_MemoryHeld", "heap_window_MiB"));
        }
    }

private:
    // The name without the suffixes that the run's options add ("/manual_time", "/iterations:1").
    static std::string BaseName(std::string name)
    {
        for (const char* suffix : {"/manual_time", "/iterations:1"})
        {
            if (const size_t at = name.find(suffix); at != std::string::npos)
                name.erase(at, std::string(suffix).size());
        }
        return name;
    }

    // The counter of a benchmark that ran, or -1.
    double Value(const std::string& benchmark, const std::string& counter) const
    {
        const auto run = results_.find(benchmark);
        if (run == results_.end())
            return -1.0;
        const auto found = run->second.find(counter);
        return found != run->second.end() ? found->second.value : -1.0;
    }

    std::map<std::string, benchmark::UserCounters> results_;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ScratchFolder folder;
    if (!GenerateInChild())
    {
        std::fprintf(stderr, "The level of %d x %d segments could not be generated\n", kLevelSegments,
                     kLevelSegments);
        return 1;
    }
    LevelWorld world;
    // Registered in this order and run in it: the memory figures want a process that has loaded nothing.
    benchmark::RegisterBenchmark("BM_MemoryHeld", BM_MemoryHeld, std::ref(world))
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_LoadLevel", BM_LoadLevel, std::ref(world))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    struct Move
    {
        const char* name;
        int32_t dx, dy;
    };
    for (const Move& move : {Move{"BM_UpdateFrame/still", 0, 0}, Move{"BM_UpdateFrame/crossing_x", 1, 0},
                             Move{"BM_UpdateFrame/crossing_diagonal", 1, 1}})
    {
        benchmark::RegisterBenchmark(move.name, BM_UpdateFrame, std::ref(world), move.dx, move.dy)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("BM_DrawScreenful", BM_DrawScreenful, std::ref(world))
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);

    BudgetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary();
    benchmark::Shutdown();
    return 0;
}
