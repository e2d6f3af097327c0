#pragma once

#include "world/segments/segment_data.h"

class qoBitStream;

// Tile records: u8 group count; per layer group u8 layer and a 10-bit cell count; per cell 5-bit x, 5-bit
// y and the 104-bit cell.
//
// Against `stored` (the segment as its stored blob has it, or null for none) only the cells that differ
// are written, and only where one side is solid: reading the stored blob and then this one gives the
// current tiles. On the main layer the written cells add to the tile-edge count and the filth-block count.
// False, with nothing written, when no cell needs writing.
bool WriteTileRecords(qoBitStream& writer, const SegmentData& segment, const SegmentData* stored,
                      SegmentCounters& counters);

// Cells outside the segment and layers past its count are skipped. False when the stream ran out.
bool ReadTileRecords(qoBitStream& reader, SegmentData& segment);
