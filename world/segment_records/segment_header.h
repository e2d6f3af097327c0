#pragma once

#include "world/segments/segment_data.h"

#include <cstddef>
#include <cstdint>

// Which record kinds a segment blob holds, in the order they follow the header: tiles, filth, props,
// entities.
enum SegmentKind : uint32_t
{
    kKindTiles = 1,
    kKindFilth = 2,
    kKindEntities = 4,
    kKindProps = 8,
};

inline constexpr uint16_t kSegmentBlobVersion = 6;
inline constexpr uint32_t kSegmentHeaderBytes = 25;

// The header of a segment blob. Version 6 has 25 bytes; version 5 lacks the tile-edge and filth-block
// counts (21 bytes); version 4 and older lack the level uid and every count (13 bytes).
struct SegmentHeader
{
    uint32_t size = 0;
    uint16_t version = 0;
    uint8_t x = 0;
    uint8_t y = 0;
    uint8_t reserved = 0;
    uint32_t levelUid = 0;
    SegmentCounters counters;
    uint32_t kinds = 0;
    // Where the records start.
    uint32_t headerBytes = 0;
};

// Reads the header at the start of `available` bytes. False for a version above 6, a size smaller than
// its header or larger than the bytes there are, or a cell outside the block.
bool ReadSegmentHeader(const uint8_t* data, size_t available, SegmentHeader& header);
