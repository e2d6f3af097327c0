// Stored blocks of segments (the level segment blobs of level files), and every segment blob in them read
// as streaming reads it.
#include "world/segment_records/level_segment_blob.h"
#include "world/segment_records/segment_writer.h"
#include "world/segments/level_segment.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LevelSegment block(0, 0);
    if (ReadSegment(block, data, size))
    {
        for (int32_t slot = 0; slot < kBlockSlots; ++slot)
        {
            if (block.Slot(slot))
            {
                SegmentData segment(0, 0, kSegmentTiles, 21);
                ReadSegmentRecords(segment, block.Slot(slot));
            }
        }
    }
    // The same bytes as one segment blob.
    SegmentData segment(0, 0, kSegmentTiles, 21);
    ReadSegmentRecords(segment, data, size);
    return 0;
}
