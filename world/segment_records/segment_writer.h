#pragma once

#include "world/segment_records/segment_blob.h"
#include "world/segments/segment_data.h"

#include <cstddef>
#include <cstdint>

// Serialises a segment as a blob (header version 6, then its tile, filth, prop and entity records), measured
// first and written into one buffer of that size. With `stored`, only what differs from it is written.
// The segment's counters are recomputed on the way. Empty when there is no record and no level uid.
SegmentBlob WriteSegment(SegmentData& segment, uint8_t cellX, uint8_t cellY, const SegmentBlob* stored);

// Where a blob's entity records start, for readers that compare them in place instead of creating the
// entities.
struct EntityRecordsAt
{
    bool present = false;
    uint32_t bit = 0;
};

// Reads a blob's header (level uid, counters, version) and its records into the segment, on top of what
// it holds; with `leaveEntities`, the entity records are not read but located. False, after logging, when
// the blob is malformed or ends early.
bool ReadSegmentRecords(SegmentData& segment, const uint8_t* data, size_t size,
                        EntityRecordsAt* leaveEntities = nullptr);
inline bool ReadSegmentRecords(SegmentData& segment, const SegmentBlob& blob,
                               EntityRecordsAt* leaveEntities = nullptr)
{
    return ReadSegmentRecords(segment, blob.Data(), blob.Size(), leaveEntities);
}
