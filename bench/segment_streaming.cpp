#include "world/segment_records/segment_writer.h"
#include "world/segments/grid_maths.h"
#include "world/segments/segment_manager.h"

#include <benchmark/benchmark.h>

#include <memory>

// Streaming as the camera crosses a segment border and back, against the bare serialisation of the same
// number of segments: the difference is what the ring, the store and the write-back queue cost.
namespace
{
constexpr uint32_t kLayers = 21;

// A segment with a floor, a wall and a background layer: 56 solid cells.
void FillSegment(SegmentData& segment)
{
    for (int32_t x = 0; x < kSegmentTiles; ++x)
    {
        segment.SetCell(kMainLayer, x, 12, TileCell::Make(true, 0, 1, 3, 0));
        segment.SetCell(kMainLayer, x, 13, TileCell::Make(true, 0, 1, 4, 0));
        segment.SetCell(4, x, 5, TileCell::Make(true, 0, 2, 1, 0));
        segment.SetCell(4, x, 6, TileCell::Make(true, 0, 2, 1, 0));
    }
    for (int32_t y = 0; y < 8; ++y)
    {
        segment.SetCell(kMainLayer, 0, y, TileCell::Make(true, 0, 1, 5, 0));
    }
}

// A level whose segments all hold that content, over every block the window reaches.
std::unique_ptr<SegmentManager> FilledLevel()
{
    auto segments = std::make_unique<SegmentManager>(kLayers);
    for (int32_t y = -16; y < 32; ++y)
    {
        for (int32_t x = -16; x < 32; ++x)
        {
            SegmentData segment(x, y, kSegmentTiles, kLayers);
            FillSegment(segment);
            segments->Store()
                .LevelBlock(FloorDiv(x, kBlockSegments), FloorDiv(y, kBlockSegments))
                .StoreSlot(BlockSlotOf(x, y), WriteSegment(segment, uint8_t(PositiveMod(x, 16)),
                                                           uint8_t(PositiveMod(y, 16)), nullptr));
        }
    }
    segments->Update(0, 0);
    return segments;
}

// Baseline: 64 segments written and read back, the serialisation that one step there and back needs.
void BM_SerialiseSegments(benchmark::State& state)
{
    SegmentData segment(0, 0, kSegmentTiles, kLayers);
    FillSegment(segment);
    for (auto _ : state)
    {
        for (int i = 0; i < 64; ++i)
        {
            const SegmentBlob blob = WriteSegment(segment, 0, 0, nullptr);
            SegmentData read(0, 0, kSegmentTiles, kLayers);
            ReadSegmentRecords(read, blob);
            benchmark::DoNotOptimize(read.Cell(kMainLayer, 0, 12));
        }
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_SerialiseSegments);

// One segment to the right and back: 32 segments streamed in and 32 written back, twice.
void BM_StreamOneSegmentAndBack(benchmark::State& state)
{
    auto segments = FilledLevel();
    for (auto _ : state)
    {
        segments->Update(1, 0);
        segments->ProcessPending();
        segments->Update(0, 0);
        segments->ProcessPending();
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_StreamOneSegmentAndBack);

// A frame whose camera stays in its segment: the fixed walk over the ring.
void BM_UpdateInPlace(benchmark::State& state)
{
    auto segments = FilledLevel();
    for (auto _ : state)
    {
        segments->Update(0, 0);
        segments->ProcessPending();
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_UpdateInPlace);
} // namespace
