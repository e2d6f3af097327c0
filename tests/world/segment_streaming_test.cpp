/*
 * Tests SegmentManager streaming. Update keeps a 32-by-32 window of resident segments around a
 * camera segment. Segments it displaces wait in a pending queue until ProcessPending writes them
 * back into the store's change blocks. The tests follow tiles, level uids and SegmentEvents
 * reports through that cycle, and through Reset, SaveBackup, checkpoints and level statistics.
 */
#include "world/scene/scene.h"
#include "world/segment_records/segment_writer.h"
#include "world/segments/grid_maths.h"
#include "world/segments/segment_events.h"
#include "world/segments/segment_manager.h"
#include "world/tiles/tile_access.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace
{
// Layer count passed to every manager and SegmentData here; a layer index equal to it is one past
// the last, so StoreTileCell refuses it.
constexpr uint32_t kLayers = 21;

// A solid cell with shape 0, sprite set 1 and the given sprite tile; Solid(0) has no sprite tile,
// which the scene clears when the segment streams in.
TileCell Solid(uint8_t spriteTile)
{
    return TileCell::Make(true, 0, 1, spriteTile, 0);
}

// Tile (x, y) of the main layer, written straight into its resident segment (no edges), so the test sees
// exactly the cell it stored.
void Put(SegmentManager& segments, int32_t x, int32_t y, const TileCell& cell)
{
    // An ASSERT failure here returns only from Put, not from the calling test, which keeps
    // running.
    ASSERT_TRUE(StoreTileCell(segments, x, y, kMainLayer, cell)) << x << ", " << y;
}

// Collects queued segments by coordinates into a set, so comparisons ignore queue order.
std::set<std::pair<int32_t, int32_t>> Pending(const SegmentManager& segments)
{
    std::set<std::pair<int32_t, int32_t>> coordinates;
    for (const auto& segment : segments.Pending())
    {
        coordinates.insert({segment->X(), segment->Y()});
    }
    return coordinates;
}

// The window holds the camera segment, 15 segments before it and 16 after on each axis: -15..16 is
// 32 wide. A first Update displaces nothing, so the queue stays empty.
TEST(SegmentStreaming, TheWindowIsThirtyTwoSegmentsAroundTheCamera)
{
    SegmentManager segments(kLayers);
    segments.Update(0, 0);
    EXPECT_EQ(segments.X0(), -15);
    EXPECT_EQ(segments.X1(), 16);
    EXPECT_EQ(segments.Y0(), -15);
    EXPECT_EQ(segments.Y1(), 16);
    for (int32_t x = -15; x <= 16; ++x)
    {
        for (int32_t y = -15; y <= 16; ++y)
        {
            ASSERT_NE(segments.FindSegment(x, y), nullptr) << x << ", " << y;
        }
    }
    EXPECT_EQ(segments.FindSegment(17, 0), nullptr);
    EXPECT_EQ(segments.FindSegment(-16, 0), nullptr);
    EXPECT_TRUE(segments.Pending().empty());
}

TEST(SegmentStreaming, MovingOneSegmentStreamsOneColumnAndQueuesTheOneItDisplaced)
{
    SegmentManager segments(kLayers);
    segments.Update(0, 0);
    SegmentData* kept = segments.FindSegment(0, 0);
    // From camera x 0 to 1 the window becomes -14..17: column 17 streams in and column -15 moves
    // to the pending queue, not straight out.
    segments.Update(1, 0);

    std::set<std::pair<int32_t, int32_t>> displaced;
    for (int32_t y = -15; y <= 16; ++y)
    {
        displaced.insert({-15, y});
        EXPECT_NE(segments.FindSegment(17, y), nullptr) << y;
    }
    EXPECT_EQ(Pending(segments), displaced);
    // Segments that stay in the window are the same objects.
    EXPECT_EQ(segments.FindSegment(0, 0), kept);

    // Diagonally: one row and one column, sharing a corner.
    segments.ProcessPending();
    // From (1,0) to (2,1) the window goes from x -14..17, y -15..16 to x -13..18, y -14..17.
    // Column -14 (32) and row -15 (32) leave and share the corner (-14,-15), giving 63.
    segments.Update(2, 1);
    EXPECT_EQ(segments.Pending().size(), 32u + 32u - 1u);
    segments.ProcessPending();
    EXPECT_TRUE(segments.Pending().empty());
}

// What a manager reports, by segment coordinates: came in, leaving (with its write-back done) and destroyed.
class RecordedEvents final : public SegmentEvents
{
public:
    void SegmentCameIn(SegmentData& segment) override { cameIn.insert({segment.X(), segment.Y()}); }
    void SegmentLeaving(SegmentData& segment) override
    {
        leaving.insert({segment.X(), segment.Y()});
        // Still whole: a segment is reported before it goes, never after.
        EXPECT_EQ(segment.Size(), uint32_t(kSegmentTiles));
    }
    // Checks order: every destroyed segment must already have been reported as leaving.
    void SegmentDestroyed(const SegmentData& segment) override
    {
        EXPECT_EQ(leaving.count({segment.X(), segment.Y()}), 1u) << "destroyed before it left";
        destroyed.insert({segment.X(), segment.Y()});
    }
    // Empties all three sets so each phase of a test sees only its own reports.
    void Clear()
    {
        cameIn.clear();
        leaving.clear();
        destroyed.clear();
    }
    std::set<std::pair<int32_t, int32_t>> cameIn, leaving, destroyed;
};

// Inclusive on both ends: Column(17, -15, 16) holds 32 coordinates.
std::set<std::pair<int32_t, int32_t>> Column(int32_t x, int32_t y0, int32_t y1)
{
    std::set<std::pair<int32_t, int32_t>> column;
    for (int32_t y = y0; y <= y1; ++y)
    {
        column.insert({x, y});
    }
    return column;
}

TEST(SegmentStreaming, EverySegmentBuiltFromTheStoreIsReportedAsItComesAndGoes)
{
    RecordedEvents events;
    {
        SegmentManager segments(kLayers, SegmentManager::kDefaultRingSize, &events);
        segments.Update(0, 0);
        // The first Update builds all 1024 window segments, and each is reported as coming in.
        EXPECT_EQ(events.cameIn.size(), 32u * 32u);
        EXPECT_TRUE(events.leaving.empty());

        // One segment to the right: one column comes in; the column it displaced goes at the pending step.
        events.Clear();
        segments.Update(1, 0);
        EXPECT_EQ(events.cameIn, Column(17, -15, 16));
        EXPECT_TRUE(events.leaving.empty());
        segments.ProcessPending();
        EXPECT_EQ(events.leaving, Column(-15, -15, 16));
        EXPECT_EQ(events.destroyed, events.leaving);

        // A query's copy of a segment outside the window goes as soon as it is read or written.
        events.Clear();
        // (100,0) and (101,0) lie outside the window, so each call builds a temporary copy. It is
        // reported as leaving and never as coming in.
        segments.GetSegmentLevelUid(100, 0);
        segments.SetSegmentLevelUid(101, 0, 7);
        EXPECT_EQ(events.leaving, (std::set<std::pair<int32_t, int32_t>>{{100, 0}, {101, 0}}));
        EXPECT_TRUE(events.cameIn.empty());

        // A reset drops the resident and the queued segments alike.
        segments.Update(2, 0);
        events.Clear();
        segments.Reset();
        EXPECT_EQ(events.leaving.size(), 32u * 32u + 32u);
        EXPECT_EQ(events.destroyed, events.leaving);

        // Refills the window, and the Clear that follows leaves only the destructor's reports to
        // check.
        segments.Update(0, 0);
        events.Clear();
    }
    // The manager's end is the end of its segments.
    EXPECT_EQ(events.destroyed.size(), 32u * 32u);
}

// Tile x -3 lies in segment -1, because 16 tiles make a segment. Update(100,0) moves the window to
// x 85..116, so that segment leaves, and reads outside the window return an empty cell.
TEST(SegmentStreaming, ATileSurvivesStreamingOutAndIn)
{
    SegmentManager segments(kLayers);
    segments.Update(0, 0);
    Put(segments, -3, 5, Solid(7));
    segments.Update(100, 0);
    segments.ProcessPending();
    EXPECT_EQ(GetTile(segments, -3, 5, kMainLayer), TileCell{});

    segments.Update(0, 0);
    EXPECT_EQ(GetTile(segments, -3, 5, kMainLayer), Solid(7));
    // Play changes read on top of the level count as changes; a segment without any has none.
    EXPECT_TRUE(segments.FindSegment(-1, 0)->Changed());
    EXPECT_FALSE(segments.FindSegment(0, 0)->Changed());
}

TEST(SegmentStreaming, AnUnchangedSegmentLeavesItsBlockClean)
{
    SegmentManager segments(kLayers);
    // The level holds one tile in segment (2, 3).
    {
        SegmentData level(2, 3, kSegmentTiles, kLayers);
        level.SetCell(kMainLayer, 4, 4, Solid(9));
        // Writes segment (2,3) into level block (0,0) as the level's own content, before anything
        // streams in.
        segments.Store().LevelBlock(0, 0).StoreSlot(BlockSlotOf(2, 3), WriteSegment(level, 2, 3, nullptr));
    }
    segments.Update(0, 0);
    // Tile (2*16+4, 3*16+4) = (36, 52) is cell (4,4) of segment (2,3).
    EXPECT_EQ(GetTile(segments, 2 * 16 + 4, 3 * 16 + 4, kMainLayer), Solid(9));
    segments.Update(100, 100);
    segments.ProcessPending();

    // A change block exists for the block even though nothing changed; neither it nor its slot is
    // marked.
    const LevelSegment* changes = segments.Store().FindChangeBlock(0, 0);
    ASSERT_NE(changes, nullptr);
    EXPECT_FALSE(changes->changed);
    EXPECT_FALSE(changes->Slot(BlockSlotOf(2, 3)));

    // A changed one marks it, and holds only the difference.
    segments.Update(0, 0);
    // Tile (37, 52) is cell (5,4) of the same segment.
    Put(segments, 2 * 16 + 5, 3 * 16 + 4, Solid(10));
    segments.Update(100, 100);
    segments.ProcessPending();
    changes = segments.Store().FindChangeBlock(0, 0);
    EXPECT_TRUE(changes->changed);
    SegmentData difference(2, 3, kSegmentTiles, kLayers);
    // The change record holds only the new cell (5,4); the level's cell (4,4) reads back empty
    // from it.
    ASSERT_TRUE(ReadSegmentRecords(difference, changes->Slot(BlockSlotOf(2, 3))));
    EXPECT_EQ(difference.Cell(kMainLayer, 5, 4), Solid(10));
    EXPECT_EQ(difference.Cell(kMainLayer, 4, 4), TileCell{});
}

TEST(SegmentStreaming, ASegmentThatReturnsBeforeItsWriteBackKeepsItsChange)
{
    SegmentManager segments(kLayers);
    segments.Update(0, 0);
    // Segment column -15 is the window's left edge.
    Put(segments, -15 * 16, 0, Solid(3));
    SegmentData* before = segments.FindSegment(-15, 0);
    // Moving to x 1 puts segment -15 in the queue with its change not yet written back.
    segments.Update(1, 0);
    ASSERT_EQ(Pending(segments).count({-15, 0}), 1u);

    // Coming back takes the queued object itself back out of the queue, so the unwritten change
    // stays in memory.
    segments.Update(0, 0);
    EXPECT_EQ(segments.FindSegment(-15, 0), before);
    EXPECT_EQ(Pending(segments).count({-15, 0}), 0u);
    EXPECT_EQ(GetTile(segments, -15 * 16, 0, kMainLayer), Solid(3));

    // A full write-back and reload afterwards still returns the change.
    segments.ProcessPending();
    segments.Update(100, 0);
    segments.ProcessPending();
    segments.Update(0, 0);
    EXPECT_EQ(GetTile(segments, -15 * 16, 0, kMainLayer), Solid(3));
}

TEST(SegmentStreaming, ResetDropsResidentAndQueuedSegmentsUnwritten)
{
    SegmentManager segments(kLayers);
    segments.Update(0, 0);
    Put(segments, -15 * 16, 0, Solid(3));
    Put(segments, 0, 0, Solid(4));
    segments.Update(1, 0);
    // Reset drops the queued column -15 and the resident segment (0,0) before ProcessPending can
    // write them, so the change map stays empty.
    segments.Reset();
    segments.ProcessPending();
    EXPECT_TRUE(segments.Store().ChangeMap().empty());
    EXPECT_EQ(segments.FindSegment(0, 0), nullptr);
    segments.Update(0, 0);
    EXPECT_EQ(GetTile(segments, 0, 0, kMainLayer), TileCell{});
}

TEST(SegmentStreaming, LevelUidsOutsideTheWindowAreReadAndWrittenThroughTheStore)
{
    SegmentManager segments(kLayers);
    segments.Update(0, 0);
    // (3,3) is resident; (40,-2) is outside and goes to the store, without moving the window or
    // queuing anything.
    segments.SetSegmentLevelUid(3, 3, 77);
    segments.SetSegmentLevelUid(40, -2, 1234);
    EXPECT_EQ(segments.GetSegmentLevelUid(3, 3), 77u);
    EXPECT_EQ(segments.GetSegmentLevelUid(40, -2), 1234u);
    EXPECT_EQ(segments.GetSegmentLevelUid(41, -2), 0u);
    EXPECT_EQ(segments.FindSegment(40, -2), nullptr);
    EXPECT_EQ(segments.X0(), -15);
    EXPECT_TRUE(segments.Pending().empty());

    // At camera x 40 the window is 25..56, so (40,-2) is built with the stored uid.
    segments.Update(40, 0);
    EXPECT_EQ(segments.FindSegment(40, -2)->levelUid, 1234u);
    // A queued segment answers for itself.
    segments.FindSegment(-15 + 40, 0)->levelUid = 5;
    segments.Update(41, 0);
    EXPECT_EQ(segments.GetSegmentLevelUid(25, 0), 5u);
}

TEST(SegmentStreaming, SaveBackupMakesThePlayStateTheLevel)
{
    SegmentManager segments(kLayers);
    segments.Update(0, 0);
    Put(segments, 0, 0, Solid(1));
    Put(segments, -15 * 16, 0, Solid(2));
    segments.Update(100, 0);
    segments.ProcessPending();
    segments.Update(0, 0);
    Put(segments, 16, 0, Solid(3));
    // Displaced, not yet written back, when the level is saved.
    Put(segments, -15 * 16, 16, Solid(4));
    segments.Update(1, 0);

    segments.SaveBackup();
    // With the change map cleared and the manager reset, every expected tile below can come only
    // from the level SaveBackup wrote. That includes the queued segment's tile.
    segments.Store().ClearChangeMap();
    segments.Reset();
    segments.Update(0, 0);
    EXPECT_EQ(GetTile(segments, 0, 0, kMainLayer), Solid(1));
    EXPECT_EQ(GetTile(segments, -15 * 16, 0, kMainLayer), Solid(2));
    EXPECT_EQ(GetTile(segments, 16, 0, kMainLayer), Solid(3));
    EXPECT_EQ(GetTile(segments, -15 * 16, 16, kMainLayer), Solid(4));
}

TEST(SegmentStreaming, ACheckpointRestoresTheChangeMapItSaw)
{
    SegmentManager segments(kLayers);
    segments.Update(0, 0);
    Put(segments, 0, 0, Solid(1));
    // SaveAll writes the resident segments into the change map, so the checkpoint sees tile (0,0)
    // as Solid(1).
    segments.SaveAll();
    segments.Store().CommitCheckpoint();

    Put(segments, 0, 0, Solid(2));
    Put(segments, 16, 0, Solid(5));
    segments.SaveAll();
    segments.Store().RestoreCheckpoint();
    // Reset is needed so that segments are rebuilt from the restored store instead of keeping
    // their play state.
    segments.Reset();
    segments.Update(0, 0);
    EXPECT_EQ(GetTile(segments, 0, 0, kMainLayer), Solid(1));
    EXPECT_EQ(GetTile(segments, 16, 0, kMainLayer), TileCell{});
}

TEST(SegmentStreaming, TilesOutsideTheWindowOrPastTheLayersAreEmptyAndUnwritten)
{
    SegmentManager segments(kLayers);
    segments.Update(0, 0);
    // Tile 17*16 = 272 is in segment 17, one past the window's right edge 16.
    EXPECT_FALSE(StoreTileCell(segments, 17 * 16, 0, kMainLayer, Solid(1)));
    EXPECT_FALSE(StoreTileCell(segments, 0, 0, kLayers, Solid(1)));
    EXPECT_EQ(GetTile(segments, 0, 0, kLayers), TileCell{});
    // Tile -100000 is in segment -6250, far outside the window, so it reads as an empty cell.
    EXPECT_EQ(GetTile(segments, -100000, 0, kMainLayer), TileCell{});
}

TEST(SegmentStreaming, StreamedInSolidTilesWithoutASpriteAreCleared)
{
    // The scene clears them as their segment comes in.
    qo_scene* scene = new qo_scene({}, kLayers, 25, "level");
    SegmentManager& segments = *scene->Segments();
    {
        SegmentData level(0, 0, kSegmentTiles, kLayers);
        level.SetCell(kMainLayer, 1, 1, Solid(0));
        level.SetCell(kMainLayer, 2, 1, Solid(6));
        segments.Store().LevelBlock(0, 0).StoreSlot(0, WriteSegment(level, 0, 0, nullptr));
    }
    scene->update();
    EXPECT_FALSE(GetTile(segments, 1, 1, kMainLayer).Solid());
    EXPECT_TRUE(GetTile(segments, 2, 1, kMainLayer).Solid());
    scene->Release();
}
TEST(SegmentStreaming, LevelStatisticsAddTheLevelTotalsAndThePlayChanges)
{
    SegmentManager segments(kLayers);
    {
        // Two level segments: three collision sides and a filth block, and one filthy side.
        SegmentData first(0, 0, kSegmentTiles, kLayers);
        TileCell block = TileCell::Make(true, 0, 1, 21, 0);
        // block and second's filth entry are expected to give three collision sides, one filth
        // block and one filthy side in the level totals.
        block.bytes[1] = 0x70;
        first.SetCell(kMainLayer, 0, 0, block);
        SegmentData second(1, 0, kSegmentTiles, kLayers);
        second.SetCell(kMainLayer, 0, 0, Solid(2));
        FilthEntry filth;
        filth.bytes[0] = 0x02;
        second.SetFilth(0, 0, filth);
        LevelSegment& level = segments.Store().LevelBlock(0, 0);
        level.StoreSlot(0, WriteSegment(first, 0, 0, nullptr));
        level.StoreSlot(1, WriteSegment(second, 1, 0, nullptr));
    }
    segments.Update(0, 0);
    // Play cleans the filth and replaces the filth block.
    segments.FindSegment(1, 0)->SetFilth(0, 0, FilthEntry{});
    SegmentData* first = segments.FindSegment(0, 0);
    first->SetCell(kMainLayer, 0, 0, Solid(5));
    // This uid is expected in the captured log as "31" on its own line.
    segments.FindSegment(1, 0)->levelUid = 31;
    segments.SaveAll();

    // GetLevelStats also prints its report to stderr; the capture lets the test check the printed
    // totals.
    testing::internal::CaptureStderr();
    const level_stats stats = segments.GetLevelStats();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(stats.tile_edge_count, 3);
    EXPECT_EQ(stats.filth_blocks_total, 1);
    EXPECT_EQ(stats.filth_count_total, 1);
    EXPECT_EQ(stats.filth_blocks, -1);
    EXPECT_EQ(stats.filth_count, -1);
    EXPECT_EQ(stats.enemy_count, 0);
    EXPECT_NE(log.find("31\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Filth: -1 / 1\nEnemies: 0 / 0\nFilthBlocks: -1 / 1\nTile edges: 3\n"),
              std::string::npos)
        << log;
}
} // namespace
