#pragma once

#include "world/tiles/tile_cell.h"

#include <cstdint>

class SegmentData;
class qo_scene;

// One side of local tile (x, y) going from `oldValue` to `newValue`: the scene keeps the side's first old
// and latest new value until the segment's next step; the first change of a side in a step also goes into the
// scene's change record (the new value, minus the old one); the side's resting emitter follows the value.
void RecordFilthSideChange(qo_scene& scene, const SegmentData& segment, int32_t x, int32_t y, int side,
                           uint8_t oldValue, uint8_t newValue, const TileCell& cell);
