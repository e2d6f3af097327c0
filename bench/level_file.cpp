#include "world/level_files/level_file.h"
#include "world/scene/scene.h"
#include "world/segment_records/level_segment_blob.h"
#include "world/segment_records/segment_writer.h"
#include "world/segments/grid_maths.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

// Reading a level file against decoding its stored blocks alone: the difference is what the level
// reader adds (hash, header, offsets, the checks, the copies and the store's map).
namespace
{
constexpr uint32_t kLayers = 21;

// A scene made in a folder of its own: a level scene makes the game's level folder where it runs.
struct BenchScene
{
    BenchScene()
    {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "ravelwick-level-bench";
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
        scene = new qo_scene({}, kLayers, 25, "bench");
    }
    ~BenchScene() { scene->Release(); }
    qo_scene* scene;
};

// Nine blocks of 256 segments, each with a floor, a wall and a background layer.
void FillLevel(SegmentStore& store)
{
    for (int32_t y = -16; y < 32; ++y)
    {
        for (int32_t x = -16; x < 32; ++x)
        {
            SegmentData segment(x, y, kSegmentTiles, kLayers);
            for (int32_t i = 0; i < kSegmentTiles; ++i)
            {
                segment.SetCell(kMainLayer, i, 12, TileCell::Make(true, 0, 1, 3, 0));
                segment.SetCell(4, i, 5, TileCell::Make(true, 0, 2, 1, 0));
                segment.SetCell(kMainLayer, 0, i / 2, TileCell::Make(true, 0, 1, 5, 0));
            }
            store.LevelBlock(FloorDiv(x, kBlockSegments), FloorDiv(y, kBlockSegments))
                .StoreSlot(BlockSlotOf(x, y), WriteSegment(segment, uint8_t(PositiveMod(x, kBlockSegments)),
                                                           uint8_t(PositiveMod(y, kBlockSegments)), nullptr));
        }
    }
}

// Baseline: the blocks of that level decoded straight from their stored form.
void BM_DecodeBlocks(benchmark::State& state)
{
    BenchScene bench;
    SegmentStore& store = bench.scene->Segments()->Store();
    FillLevel(store);
    std::vector<SegmentBlob> blobs;
    for (const auto& [key, block] : store.LevelMap())
    {
        blobs.push_back(DeflateSegment(*block));
    }
    for (auto _ : state)
    {
        for (const SegmentBlob& blob : blobs)
        {
            LevelSegment block(0, 0);
            benchmark::DoNotOptimize(ReadSegment(block, blob.Data(), blob.Size()));
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(blobs.size()));
}
BENCHMARK(BM_DecodeBlocks);

// The level file of the same level, read whole (as a level and as a save game).
void ReadLevelFile(benchmark::State& state, bool isDiff)
{
    BenchScene bench;
    SegmentStore& store = bench.scene->Segments()->Store();
    FillLevel(store);
    if (isDiff)
    {
        for (auto& [key, block] : store.LevelMap())
        {
            store.ChangeMap()[key].stored = DeflateSegment(*block);
        }
    }
    const SegmentBlob file = WriteLevel(*bench.scene, isDiff);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(ReadLevel(*bench.scene, file.Data(), file.Size(), isDiff));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(store.LevelMap().size()));
}
void BM_ReadLevel(benchmark::State& state)
{
    ReadLevelFile(state, false);
}
BENCHMARK(BM_ReadLevel);
void BM_ReadSaveGame(benchmark::State& state)
{
    ReadLevelFile(state, true);
}
BENCHMARK(BM_ReadSaveGame);
} // namespace
