#pragma once

#include "world/segment_records/segment_blob.h"
#include "world/segments/level_segment.h"

#include <cstdint>
#include <map>
#include <memory>

// The level in stored form: the blocks read from the level file (the level map) and the state reached in
// play (the change map: segments written back while streaming, checkpoints, a loaded save game's diff).
// Both are keyed by BlockKey.
class SegmentStore
{
public:
    struct ChangeEntry
    {
        // A block as a save game's diff stored it; read into `block` on first use.
        SegmentBlob stored;
        std::unique_ptr<LevelSegment> block;
    };

    LevelSegment* FindLevelBlock(int32_t blockX, int32_t blockY);
    LevelSegment& LevelBlock(int32_t blockX, int32_t blockY);
    // The change map's block, made from the entry's stored blob when it has none yet; null when the map
    // has no entry.
    LevelSegment* FindChangeBlock(int32_t blockX, int32_t blockY);
    LevelSegment& ChangeBlock(int32_t blockX, int32_t blockY);

    std::map<uint32_t, std::unique_ptr<LevelSegment>>& LevelMap() { return levelMap_; }
    std::map<uint32_t, ChangeEntry>& ChangeMap() { return changeMap_; }

    void ClearLevelMap() { levelMap_.clear(); }
    void ClearChangeMap() { changeMap_.clear(); }

    // Checkpoints: keep what the change map holds now as the state to go back to, or go back to it.
    void CommitCheckpoint();
    void RestoreCheckpoint();

    // Carried by the level metadata block.
    uint32_t storeWord = 1;
    // Set by the level reader from the file's hash.
    uint32_t levelId[2] = {0, 0};
    // Blocks around the camera whose backdrop props are re-homed: the window is 5 blocks wide.
    uint16_t backdropWindow = 5;
    uint16_t secondWindow = 7;

private:
    static LevelSegment* BlockOf(ChangeEntry& entry, uint32_t key);

    std::map<uint32_t, ChangeEntry> changeMap_;
    std::map<uint32_t, std::unique_ptr<LevelSegment>> levelMap_;
};
