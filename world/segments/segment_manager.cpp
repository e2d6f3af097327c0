/*
 * Keeps a square window of segments around the camera in a fixed ring of slots, and moves them
 * between the ring, a write-back queue and the store. Update fills the window: a segment already
 * in its slot stays, a displaced one goes to pending_, a returning one is taken back from
 * pending_, and any other is built by StreamIn from its level block with its change block on top.
 * ProcessPending then writes the queue into the change map through StreamOut and destroys it.
 * Until then, queued segments are live copies that lookups, saves and the collector must see.
 * SaveBackup folds all play state into the level map.
 */
#include "world/segments/segment_manager.h"

#include "core/debug_stream.h"
#include "world/props/prop.h"
#include "world/segment_records/segment_header.h"
#include "world/segment_records/segment_writer.h"
#include "world/segments/grid_maths.h"

#include <algorithm>

namespace
{
// The constructor clamps layer counts above this.
constexpr uint32_t kMaxLayers = 256; // the tile records name their layer in 8 bits

bool OutsideSquare(const qo_prop& prop, int32_t x, int32_t y, int32_t size, int32_t margin)
{
    return !InsideSquare(prop.x, prop.y, x, y, size, margin);
}

// Adds one blob's header counters to the sum. An empty or unreadable blob adds nothing and leaves
// *levelUid unchanged.
void AddHeaderCounters(const SegmentBlob& blob, SegmentCounters& sum, uint32_t* levelUid = nullptr)
{
    SegmentHeader header;
    if (!blob || !ReadSegmentHeader(blob.Data(), blob.Size(), header))
    {
        return;
    }
    sum.filth += header.counters.filth;
    sum.enemies += header.counters.enemies;
    sum.filthBlocks += header.counters.filthBlocks;
    sum.tileEdges += header.counters.tileEdges;
    if (levelUid != nullptr)
    {
        *levelUid = header.levelUid;
    }
}
} // namespace

// The ring holds ringSize squared empty slots. A ring size below 1 becomes 1, so the vector is
// never empty.
SegmentManager::SegmentManager(uint32_t layerCount, int32_t ringSize, SegmentEvents* events)
    : events_(events), layerCount_(std::min(layerCount, kMaxLayers)), ringSize_(std::max(ringSize, 1)),
      ring_(size_t(ringSize_) * size_t(ringSize_))
{
}

// Nothing is written back here: queued and resident segments are only reported and destroyed.
SegmentManager::~SegmentManager()
{
    for (auto& segment : pending_)
    {
        Discard(std::move(segment));
    }
    for (auto& slot : ring_)
    {
        Discard(std::move(slot));
    }
}

// Events hear "leaving" and then "destroyed" while the segment is still alive. The segment is
// freed when the parameter goes out of scope, which also happens when events_ is null.
void SegmentManager::Discard(std::unique_ptr<SegmentData> segment)
{
    if (segment && events_ != nullptr)
    {
        events_->SegmentLeaving(*segment);
        events_->SegmentDestroyed(*segment);
    }
}

// Several positions can map to one slot, so callers compare the stored segment's own coordinates.
size_t SegmentManager::SlotOf(int32_t x, int32_t y) const
{
    return size_t(RingSlotOf(x, y, ringSize_));
}

SegmentData* SegmentManager::FindSegment(int32_t x, int32_t y)
{
    SegmentData* segment = ring_[SlotOf(x, y)].get();
    // A slot holding another position's segment counts as not resident.
    return segment != nullptr && segment->X() == x && segment->Y() == y ? segment : nullptr;
}

SegmentData* SegmentManager::FindPending(int32_t x, int32_t y)
{
    for (const auto& segment : pending_)
    {
        if (segment->X() == x && segment->Y() == y)
        {
            return segment.get();
        }
    }
    return nullptr;
}

// Removes only the first queued segment at (x, y); ownership moves to the caller.
std::unique_ptr<SegmentData> SegmentManager::TakePending(int32_t x, int32_t y)
{
    for (auto it = pending_.begin(); it != pending_.end(); ++it)
    {
        if ((*it)->X() == x && (*it)->Y() == y)
        {
            std::unique_ptr<SegmentData> segment = std::move(*it);
            pending_.erase(it);
            return segment;
        }
    }
    return nullptr;
}

void SegmentManager::Update(int32_t cameraX, int32_t cameraY)
{
    cameraX_ = cameraX;
    cameraY_ = cameraY;
    // The window is ringSize wide, inclusive. With a ring of 32 and camera segment 10: x0 = 10 -
    // 16 + 1 = -5 and x1 = 10 - 16 + 32 = 26, which is 32 columns.
    x0_ = cameraX - ringSize_ / 2 + 1;
    x1_ = cameraX - ringSize_ / 2 + ringSize_;
    y0_ = cameraY - ringSize_ / 2 + 1;
    y1_ = cameraY - ringSize_ / 2 + ringSize_;

    std::vector<SegmentData*> fresh;
    for (int32_t x = x0_; x <= x1_; ++x)
    {
        for (int32_t y = y0_; y <= y1_; ++y)
        {
            std::unique_ptr<SegmentData>& slot = ring_[SlotOf(x, y)];
            if (slot && slot->X() == x && slot->Y() == y)
            {
                continue;
            }
            // The displaced segment is not written yet; it waits in pending_ until ProcessPending.
            if (slot)
            {
                pending_.push_back(std::move(slot));
            }
            // A segment that comes back before its write-back is still the live copy: reading the store
            // instead would lose what changed since it streamed in.
            if (std::unique_ptr<SegmentData> back = TakePending(x, y))
            {
                slot = std::move(back);
                continue;
            }
            // Only freshly built segments are collected. One taken back from pending_ was never
            // reported gone, so it is not announced again.
            slot = StreamIn(x, y);
            fresh.push_back(slot.get());
        }
    }
    // Announced after the loop, when every slot of the new window is already filled.
    for (SegmentData* segment : fresh)
    {
        if (events_ != nullptr)
        {
            events_->SegmentCameIn(*segment);
        }
    }
    // Re-homing only looks at segments kBorderInset inside each edge, e.g. the middle 26 x 26 of a
    // ring of 32. Targets must still be resident, which FindSegment checks.
    for (int32_t x = x0_ + kBorderInset; x <= x1_ - kBorderInset; ++x)
    {
        for (int32_t y = y0_ + kBorderInset; y <= y1_ - kBorderInset; ++y)
        {
            if (SegmentData* segment = FindSegment(x, y))
            {
                RehomeEntities(*segment);
                RehomeProps(*segment);
            }
        }
    }
    // Block-level props are re-homed on every update, apart from the segment window.
    RehomeBackdropProps(cameraX, cameraY);
}

// The same walk as RehomeEntities, but every prop is checked whatever its state. A moved prop also
// takes the target segment's coordinates as its home.
void SegmentManager::RehomeProps(SegmentData& segment)
{
    for (size_t i = 0; i < segment.Props().size();)
    {
        qo_prop& prop = *segment.Props()[i];
        if (OutsideSquare(prop, segment.X(), segment.Y(), kSegmentWorldSize, kSegmentMargin))
        {
            const int32_t x = FloorDiv(TruncateWorld(prop.x), kSegmentWorldSize);
            const int32_t y = FloorDiv(TruncateWorld(prop.y), kSegmentWorldSize);
            SegmentData* target = FindSegment(x, y);
            if (target != nullptr && target != &segment)
            {
                qo_prop* moved = segment.TakeProp(i);
                target->AddProp(moved);
                moved->Release();
                // home_x/home_y get segment coordinates here, but block coordinates in
                // RehomeBackdropProps.
                moved->home_x = x;
                moved->home_y = y;
                continue;
            }
        }
        ++i;
    }
}

// Walks the backdropWindow square of level blocks centred on the camera's block (5 wide: cx - 2 to
// cx + 2). Each prop that left its block's square, with no margin, moves into the level block
// holding it. Blocks absent from the level map are neither searched nor created.
void SegmentManager::RehomeBackdropProps(int32_t cameraX, int32_t cameraY)
{
    const int32_t half = store_.backdropWindow / 2;
    const int32_t cx = FloorDiv(cameraX, kBlockSegments);
    const int32_t cy = FloorDiv(cameraY, kBlockSegments);
    for (int32_t bx = cx - half; bx <= cx + half; ++bx)
    {
        for (int32_t by = cy - half; by <= cy + half; ++by)
        {
            LevelSegment* block = store_.FindLevelBlock(bx, by);
            if (block == nullptr)
            {
                continue;
            }
            SegmentData& contents = block->Contents();
            for (size_t i = 0; i < contents.Props().size();)
            {
                qo_prop& prop = *contents.Props()[i];
                if (OutsideSquare(prop, bx, by, kBlockWorldSize, 0))
                {
                    const int32_t x = FloorDiv(TruncateWorld(prop.x), kBlockWorldSize);
                    const int32_t y = FloorDiv(TruncateWorld(prop.y), kBlockWorldSize);
                    LevelSegment* target = store_.FindLevelBlock(x, y);
                    if (target != nullptr && target != block)
                    {
                        qo_prop* moved = contents.TakeProp(i);
                        target->Contents().AddProp(moved);
                        moved->Release();
                        moved->home_x = x;
                        moved->home_y = y;
                        continue;
                    }
                }
                ++i;
            }
        }
    }
}

// When the level map has no block here, an empty one is created and left in the level map. The
// change block's own blob, if any, is read into its contents, so block-level play state is loaded
// once, together with the block.
std::unique_ptr<SegmentData> SegmentManager::StreamIn(int32_t x, int32_t y)
{
    const int32_t bx = FloorDiv(x, kBlockSegments);
    const int32_t by = FloorDiv(y, kBlockSegments);
    LevelSegment* level = store_.FindLevelBlock(bx, by);
    if (level == nullptr)
    {
        level = &store_.LevelBlock(bx, by);
        LevelSegment* changes = store_.FindChangeBlock(bx, by);
        if (changes != nullptr && changes->OwnBlob())
        {
            ReadSegmentRecords(level->Contents(), changes->OwnBlob());
        }
    }
    auto segment = std::make_unique<SegmentData>(x, y, kSegmentTiles, layerCount_);
    const int32_t slot = BlockSlotOf(x, y);
    if (level->Slot(slot))
    {
        ReadSegmentRecords(*segment, level->Slot(slot));
    }
    // Sits between the level read and the change read, so the segment's changed state is reset
    // after the level records and before the play changes.
    segment->ClearChanged();
    if (LevelSegment* changes = store_.FindChangeBlock(bx, by); changes != nullptr && changes->Slot(slot))
    {
        ReadSegmentRecords(*segment, changes->Slot(slot));
    }
    return segment;
}

// The segment's offset inside its block comes from PositiveMod, so negative segment coordinates
// still give an in-block position. The level slot is the base the written blob is measured
// against, or none when the level has no block.
void SegmentManager::StreamOut(SegmentData& segment)
{
    const int32_t bx = FloorDiv(segment.X(), kBlockSegments);
    const int32_t by = FloorDiv(segment.Y(), kBlockSegments);
    const int32_t slot = BlockSlotOf(segment.X(), segment.Y());
    const LevelSegment* level = store_.FindLevelBlock(bx, by);
    SegmentBlob blob = WriteSegment(segment, uint8_t(PositiveMod(segment.X(), kBlockSegments)),
                                    uint8_t(PositiveMod(segment.Y(), kBlockSegments)),
                                    level != nullptr ? &level->Slot(slot) : nullptr);
    store_.ChangeBlock(bx, by).StoreSlotKeepingPrevious(slot, std::move(blob));
}

void SegmentManager::ProcessPending()
{
    // Every queued segment is written before any is discarded, so SegmentLeaving runs only after
    // the change map already holds that segment's state.
    for (const auto& segment : pending_)
    {
        StreamOut(*segment);
    }
    // A moved-from vector is valid but unspecified, so pending_ is cleared before the Discard
    // callbacks run.
    std::vector<std::unique_ptr<SegmentData>> leaving = std::move(pending_);
    pending_.clear();
    for (auto& segment : leaving)
    {
        Discard(std::move(segment));
    }
}

void SegmentManager::ForEachSegment(const std::function<void(SegmentData&)>& visit)
{
    for (const auto& segment : ring_)
    {
        if (segment)
        {
            visit(*segment);
        }
    }
    for (const auto& segment : pending_)
    {
        visit(*segment);
    }
}

// Nothing is written back and the store is untouched: the change map keeps whatever StreamOut
// wrote earlier.
void SegmentManager::Reset()
{
    for (auto& slot : ring_)
    {
        Discard(std::move(slot));
    }
    // Queued segments belong to the world being dropped; writing them back later would put them into
    // whatever level is read next.
    std::vector<std::unique_ptr<SegmentData>> dropped = std::move(pending_);
    pending_.clear();
    for (auto& segment : dropped)
    {
        Discard(std::move(segment));
    }
}

// Resident segments stay resident and queued ones stay queued, so ProcessPending writes the queued
// ones again.
void SegmentManager::SaveAll()
{
    for (const auto& segment : ring_)
    {
        if (segment)
        {
            StreamOut(*segment);
        }
    }
    // Queued segments are written back at the next pending step anyway; writing them now puts their
    // changes on the same side of the checkpoint as the resident ones.
    for (const auto& segment : pending_)
    {
        StreamOut(*segment);
    }
}

// Order matters. Block contents go to their own blobs first, so the merge reads them as the level
// side. Then the change map is folded in. Then resident and queued segments are written whole,
// replacing the merged slots at their positions. The change map itself is not cleared here.
void SegmentManager::SaveBackup()
{
    for (auto& [key, block] : store_.LevelMap())
    {
        block->StoreOwnBlob(WriteSegment(block->Contents(), 0, 0, nullptr));
    }
    MergeChangesIntoLevel();
    const auto writeWhole = [this](SegmentData& segment)
    {
        const int32_t slot = BlockSlotOf(segment.X(), segment.Y());
        LevelSegment& level =
            store_.LevelBlock(FloorDiv(segment.X(), kBlockSegments), FloorDiv(segment.Y(), kBlockSegments));
        level.StoreSlot(slot, WriteSegment(segment, uint8_t(PositiveMod(segment.X(), kBlockSegments)),
                                           uint8_t(PositiveMod(segment.Y(), kBlockSegments)), nullptr));
    };
    for (const auto& segment : ring_)
    {
        if (segment)
        {
            writeWhole(*segment);
        }
    }
    // Segments waiting for their write-back hold the newest state of their place, as resident ones do.
    for (const auto& segment : pending_)
    {
        writeWhole(*segment);
    }
}

void SegmentManager::MergeChangesIntoLevel()
{
    for (auto& [key, entry] : store_.ChangeMap())
    {
        // FindChangeBlock reads the entry's stored blob into a block if it has none yet.
        const auto [bx, by] = BlockOfKey(key);
        LevelSegment* changes = store_.FindChangeBlock(bx, by);
        // Slots are row-major: slot s is column s % kBlockSegments, row s / kBlockSegments inside
        // the block.
        for (int32_t slot = 0; slot < kBlockSlots; ++slot)
        {
            if (!changes->Slot(slot))
            {
                continue;
            }
            const int32_t x = bx * kBlockSegments + slot % kBlockSegments;
            const int32_t y = by * kBlockSegments + slot / kBlockSegments;
            // Resident and queued positions are skipped; SaveBackup writes them whole right after
            // this merge.
            if (FindSegment(x, y) != nullptr || FindPending(x, y) != nullptr)
            {
                continue;
            }
            // Level records are read first and change records on top, then the result replaces the
            // level slot with no base.
            SegmentData merged(x, y, kSegmentTiles, layerCount_);
            LevelSegment& level = store_.LevelBlock(bx, by);
            if (level.Slot(slot))
            {
                ReadSegmentRecords(merged, level.Slot(slot));
            }
            ReadSegmentRecords(merged, changes->Slot(slot));
            level.StoreSlot(slot, WriteSegment(merged, uint8_t(slot % kBlockSegments),
                                               uint8_t(slot / kBlockSegments), nullptr));
        }
        // The block's own blob is merged the same way: level first, changes on top.
        if (changes->OwnBlob())
        {
            SegmentData merged(bx, by, 2, 1);
            LevelSegment& level = store_.LevelBlock(bx, by);
            if (level.OwnBlob())
            {
                ReadSegmentRecords(merged, level.OwnBlob());
            }
            ReadSegmentRecords(merged, changes->OwnBlob());
            level.StoreOwnBlob(WriteSegment(merged, 0, 0, nullptr));
        }
    }
}

// Only the layer index is checked. The tile maps to its segment through FloorDiv by kSegmentTiles,
// and that segment must be resident.
SegmentData* SegmentManager::FindLayerData(int32_t tileX, int32_t tileY, uint32_t layer)
{
    if (layer >= layerCount_)
    {
        return nullptr;
    }
    return FindSegment(FloorDiv(tileX, kSegmentTiles), FloorDiv(tileY, kSegmentTiles));
}

// Looks only in the level map and never creates a block.
SegmentData* SegmentManager::FindBlockData(float worldX, float worldY)
{
    LevelSegment* block = store_.FindLevelBlock(FloorDiv(TruncateWorld(worldX), kBlockWorldSize),
                                                FloorDiv(TruncateWorld(worldY), kBlockWorldSize));
    return block != nullptr ? &block->Contents() : nullptr;
}

// Looks first among resident segments, then queued ones, then the store.
uint32_t SegmentManager::GetSegmentLevelUid(int32_t x, int32_t y)
{
    if (SegmentData* segment = FindSegment(x, y))
    {
        return segment->levelUid;
    }
    if (SegmentData* segment = FindPending(x, y))
    {
        return segment->levelUid;
    }
    // A query changes nothing, so the stored state is read and not written back.
    std::unique_ptr<SegmentData> copy = StreamIn(x, y);
    const uint32_t uid = copy->levelUid;
    // The temporary copy still goes through Discard, so events hear it leave without having heard
    // it come in.
    Discard(std::move(copy));
    return uid;
}

// A resident or queued segment keeps the new uid until its own write-back. Any other is streamed
// in, changed and written straight into the change map.
void SegmentManager::SetSegmentLevelUid(int32_t x, int32_t y, uint32_t uid)
{
    if (SegmentData* segment = FindSegment(x, y))
    {
        segment->levelUid = uid;
        return;
    }
    if (SegmentData* segment = FindPending(x, y))
    {
        segment->levelUid = uid;
        return;
    }
    std::unique_ptr<SegmentData> segment = StreamIn(x, y);
    segment->levelUid = uid;
    StreamOut(*segment);
    Discard(std::move(segment));
}

// Totals come from every level-map slot header. Play counts come only from the change slots of
// blocks in the level map. So a change block without a level block, or a resident segment not yet
// written back, is not counted.
level_stats SegmentManager::GetLevelStats()
{
    SegmentCounters total;
    SegmentCounters play;
    for (auto& [key, block] : store_.LevelMap())
    {
        for (int32_t slot = 0; slot < kBlockSlots; ++slot)
        {
            // Empty slots add nothing, since AddHeaderCounters skips empty blobs.
            AddHeaderCounters(block->Slot(slot), total);
        }
        const BlockCoordinates at = BlockOfKey(key);
        LevelSegment* changes = store_.FindChangeBlock(at.x, at.y);
        if (changes == nullptr)
        {
            continue;
        }
        for (int32_t slot = 0; slot < kBlockSlots; ++slot)
        {
            uint32_t levelUid = 0;
            if (changes->Slot(slot))
            {
                AddHeaderCounters(changes->Slot(slot), play, &levelUid);
                debugStream << levelUid << "\n";
            }
        }
    }
    level_stats stats;
    stats.filth_count = play.filth;
    stats.filth_count_total = total.filth;
    stats.filth_blocks = play.filthBlocks;
    stats.filth_blocks_total = total.filthBlocks;
    stats.enemy_count = play.enemies;
    stats.enemy_count_total = total.enemies;
    // Tile edges are reported from the level totals only.
    stats.tile_edge_count = total.tileEdges;
    debugStream << "Filth: " << stats.filth_count << " / " << stats.filth_count_total << "\n";
    debugStream << "Enemies: " << stats.enemy_count << " / " << stats.enemy_count_total << "\n";
    debugStream << "FilthBlocks: " << stats.filth_blocks << " / " << stats.filth_blocks_total << "\n";
    debugStream << "Tile edges: " << stats.tile_edge_count << "\n";
    return stats;
}
