/*
 * Holds the level map and the change map, both keyed by BlockKey, and creates blocks on demand.
 * Change entries load lazily: BlockOf reads an entry's stored blob into a block the first time
 * either change lookup reaches it. Checkpoints act only on change blocks that exist.
 */
#include "world/segments/segment_store.h"

#include "world/segment_records/level_segment_blob.h"

LevelSegment* SegmentStore::FindLevelBlock(int32_t blockX, int32_t blockY)
{
    const auto it = levelMap_.find(BlockKey(blockX, blockY));
    return it == levelMap_.end() ? nullptr : it->second.get();
}

LevelSegment& SegmentStore::LevelBlock(int32_t blockX, int32_t blockY)
{
    // operator[] inserts a null entry for a new key, which is then filled, so the returned block
    // always exists.
    std::unique_ptr<LevelSegment>& block = levelMap_[BlockKey(blockX, blockY)];
    if (!block)
    {
        block = std::make_unique<LevelSegment>(blockX, blockY);
    }
    return *block;
}

// The stored blob is read only while the entry has no block. After that, the block holds the state
// and the blob is not read again.
LevelSegment* SegmentStore::BlockOf(ChangeEntry& entry, uint32_t key)
{
    if (!entry.block)
    {
        entry.block = std::make_unique<LevelSegment>(BlockOfKey(key).x, BlockOfKey(key).y);
        if (entry.stored)
        {
            ReadSegment(*entry.block, entry.stored.Data(), entry.stored.Size());
            // The key places the block, whatever the stored header claims.
            entry.block->SetCoordinates(BlockOfKey(key).x, BlockOfKey(key).y);
        }
    }
    return entry.block.get();
}

LevelSegment* SegmentStore::FindChangeBlock(int32_t blockX, int32_t blockY)
{
    const uint32_t key = BlockKey(blockX, blockY);
    const auto it = changeMap_.find(key);
    return it == changeMap_.end() ? nullptr : BlockOf(it->second, key);
}

LevelSegment& SegmentStore::ChangeBlock(int32_t blockX, int32_t blockY)
{
    const uint32_t key = BlockKey(blockX, blockY);
    // For a new key, this adds an empty entry and so an empty block.
    return *BlockOf(changeMap_[key], key);
}

void SegmentStore::CommitCheckpoint()
{
    for (auto& [key, entry] : changeMap_)
    {
        // Entries that still hold only a stored blob have no block to act on and are skipped.
        if (entry.block)
        {
            entry.block->DropPrevious();
        }
    }
}

void SegmentStore::RestoreCheckpoint()
{
    for (auto& [key, entry] : changeMap_)
    {
        if (entry.block)
        {
            entry.block->RestorePrevious();
        }
    }
}
