#pragma once

#include "world/segment_records/segment_blob.h"

#include <cstddef>
#include <cstdint>

class LevelSegment;

inline constexpr uint32_t kLevelSegmentHeaderBytes = 17;
inline constexpr uint16_t kLevelSegmentBlobVersion = 14;

// The stored form of a whole block: a 17-byte header (size, raw size, block x and y, version 14, blob
// count, whether the block's own blob follows) and a zlib stream of its segment blobs, row by row, then
// its own blob. Empty when the block holds no blob or compression fails.
SegmentBlob DeflateSegment(const LevelSegment& block);

// Fills the block's slots and own blob from a stored block (the own blob's props are read at once).
// Checks every size, count and cell first; on any fault the block is marked failed, left empty, and the
// result is false.
bool ReadSegment(LevelSegment& block, const uint8_t* data, size_t size);
