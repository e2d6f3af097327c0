#pragma once

#include "world/tiles/tile_cell.h"

#include <cstdint>

class SegmentData;
class qo_scene;

// A solid filth-block cell about to be stored at local tile (x, y) of the main layer soils each of its
// exposed sides (edge or collision bit) that holds no filth yet with its sprite set as the kind, and
// gives those sides their resting emitters. True when any side was soiled; the caller then updates the
// joins around it once the cell is stored.
bool ApplyFilthBlockRule(qo_scene& scene, SegmentData& segment, int32_t x, int32_t y, const TileCell& cell);
