/*
 * Holds a block's stored blobs and tracks whether any changed. Each store compares the new blob
 * with the old one byte for byte before replacing it, and raises `changed`, which nothing here
 * lowers. For each slot, the first store after a checkpoint moves the old blob aside.
 * RestorePrevious moves it back, and DropPrevious forgets it.
 */
#include "world/segments/level_segment.h"

#include <utility>

LevelSegment::LevelSegment(int32_t blockX, int32_t blockY)
    : x_(int16_t(blockX)), y_(int16_t(blockY)), contents_(blockX, blockY, 2, 1)
{
}

void LevelSegment::SetCoordinates(int32_t blockX, int32_t blockY)
{
    x_ = int16_t(blockX);
    y_ = int16_t(blockY);
    contents_.SetCoordinates(blockX, blockY);
}

void LevelSegment::StoreSlot(int32_t index, SegmentBlob blob)
{
    SegmentBlob& slot = slots_[size_t(index)];
    if (!slot.SameAs(blob))
    {
        changed = true;
    }
    slot = std::move(blob);
}

void LevelSegment::StoreSlotKeepingPrevious(int32_t index, SegmentBlob blob)
{
    // The first store after a checkpoint keeps what the checkpoint saw, an empty slot included.
    if (!hasPrevious_[size_t(index)])
    {
        previous_[size_t(index)] = std::move(slots_[size_t(index)]);
        hasPrevious_[size_t(index)] = true;
        // The comparison is against the kept blob, which is what the slot held before this store.
        if (!previous_[size_t(index)].SameAs(blob))
        {
            changed = true;
        }
        slots_[size_t(index)] = std::move(blob);
        return;
    }
    // Later stores leave the checkpoint's blob alone.
    StoreSlot(index, std::move(blob));
}

void LevelSegment::StoreOwnBlob(SegmentBlob blob)
{
    if (!ownBlob_.SameAs(blob))
    {
        changed = true;
    }
    ownBlob_ = std::move(blob);
}

void LevelSegment::Clear()
{
    for (SegmentBlob& slot : slots_)
    {
        slot.Reset();
    }
    ownBlob_.Reset();
    // Kept blobs are dropped too; `changed` and the contents stay as they are.
    DropPrevious();
}

bool LevelSegment::HasBlobs() const
{
    if (ownBlob_)
    {
        return true;
    }
    for (const SegmentBlob& slot : slots_)
    {
        if (slot)
        {
            return true;
        }
    }
    return false;
}

void LevelSegment::DropPrevious()
{
    for (size_t i = 0; i < previous_.size(); ++i)
    {
        previous_[i].Reset();
        hasPrevious_[i] = false;
    }
}

void LevelSegment::RestorePrevious()
{
    for (size_t i = 0; i < previous_.size(); ++i)
    {
        if (hasPrevious_[i])
        {
            slots_[i] = std::move(previous_[i]);
            // Slots stored to without a checkpoint kept nothing, so they keep their current blob.
            hasPrevious_[i] = false;
        }
    }
}
