/*
 * Parses the fixed front of a segment blob, reading only the fields its version has and checking
 * the result against the bytes supplied.
 */
#include "world/segment_records/segment_header.h"

#include "core/bit_stream.h"
#include "world/segments/grid_maths.h"

#include <algorithm>

bool ReadSegmentHeader(const uint8_t* data, size_t available, SegmentHeader& header)
{
    header = SegmentHeader{};
    // Thirteen bytes is the shortest header, the one that version 4 and older use.
    if (data == nullptr || available < 13)
    {
        return false;
    }
    qoBitStream reader;
    // The attachment is capped at 25 bytes, so header reads stay within the header and never run
    // into the records.
    reader.Attach(data, uint32_t(std::min<size_t>(available, kSegmentHeaderBytes)));
    header.size = reader.ReadU32();
    header.version = reader.ReadU16();
    header.x = reader.ReadU8();
    header.y = reader.ReadU8();
    header.reserved = reader.ReadU8();
    if (header.version > kSegmentBlobVersion)
    {
        return false;
    }
    if (header.version >= 5)
    {
        header.levelUid = reader.ReadU32();
        header.counters.filth = int16_t(reader.ReadU16());
        header.counters.enemies = int16_t(reader.ReadU16());
    }
    if (header.version >= 6)
    {
        header.counters.tileEdges = int16_t(reader.ReadU16());
        header.counters.filthBlocks = int16_t(reader.ReadU16());
    }
    header.kinds = reader.ReadU32();
    // For a version 5 header this gives 4 + 2 + 3 + 8 + 4 = 21 bytes; for version 4, 13 bytes.
    header.headerBytes = reader.GetPosition() / 8;
    return !reader.Failed() && header.size >= header.headerBytes && header.size <= available &&
           header.x < kBlockSegments && header.y < kBlockSegments;
}
