#pragma once

#include "world/segments/segment_data.h"

#include <cstdint>

class qoBitStream;

// Filth records: a 10-bit cell count, then per cell 5-bit x, 5-bit y and the 96-bit filth entry.
//
// Filth counts only where the main-layer tile under it is solid, on each side: against `stored` (or null)
// the cells whose entries then differ are written. They add their filthy sides to the filth count and take
// their spike sides off the tile-edge count. False, with nothing written, when no cell needs writing.
bool WriteFilthRecords(qoBitStream& writer, const SegmentData& segment, const SegmentData* stored,
                       SegmentCounters& counters);

bool ReadFilthRecords(qoBitStream& reader, SegmentData& segment);

// Filthy sides (values 1 to 7) of the first side word minus those of the second.
int tile_filth_edge_count_delta(uint16_t sides, uint16_t otherSides);
