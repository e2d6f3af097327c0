#pragma once

#include <cstdint>

class SegmentData;
class SegmentManager;

// Recomputes the join bytes of the filth of the 3 x 3 main-layer tiles around (x, y), column by column:
// for each filthy side, whether each end runs on into the same side of a neighbour holding filth of the
// same value, and the bend toward that neighbour's surface. Entries change only where the joins do.
void UpdateTileEdges3x3(SegmentManager& segments, int32_t x, int32_t y);

// The joins along the borders of a segment that has just streamed in, where it meets resident neighbours:
// filth on either side may have changed while the two were not both resident.
void UpdateFilthJoinsAtBorders(SegmentManager& segments, const SegmentData& segment);
