#pragma once

#include "world/segment_records/segment_blob.h"
#include "world/segments/grid_maths.h"
#include "world/segments/segment_data.h"

#include <array>
#include <cstdint>

// A block of 16 x 16 segments in stored form: one blob per segment slot, the block's own blob (its
// backdrop props) and, live, those backdrop props themselves.
class LevelSegment
{
public:
    LevelSegment(int32_t blockX, int32_t blockY);

    int16_t X() const { return x_; }
    int16_t Y() const { return y_; }
    void SetCoordinates(int32_t blockX, int32_t blockY);

    const SegmentBlob& Slot(int32_t index) const { return slots_[size_t(index)]; }
    // Replaces the slot's blob; the block becomes changed when the bytes differ.
    void StoreSlot(int32_t index, SegmentBlob blob);
    // The same, keeping the blob the slot held at the last checkpoint.
    void StoreSlotKeepingPrevious(int32_t index, SegmentBlob blob);
    const SegmentBlob& OwnBlob() const { return ownBlob_; }
    void StoreOwnBlob(SegmentBlob blob);
    // Empties every slot and the own blob.
    void Clear();
    bool HasBlobs() const;

    // Checkpoints: forget the kept blobs, or put them back.
    void DropPrevious();
    void RestorePrevious();

    // The block's backdrop props.
    SegmentData& Contents() { return contents_; }
    const SegmentData& Contents() const { return contents_; }

    bool changed = false;
    // Set when the block's stored form could not be read; the block is then empty.
    bool failed = false;

private:
    int16_t x_;
    int16_t y_;
    std::array<SegmentBlob, kBlockSlots> slots_;
    SegmentBlob ownBlob_;
    std::array<SegmentBlob, kBlockSlots> previous_;
    std::array<bool, kBlockSlots> hasPrevious_{};
    SegmentData contents_;
};
