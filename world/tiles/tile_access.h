#pragma once

#include "world/tiles/tile_cell.h"

#include <cstdint>

class SegmentManager;

// Tiles by tile coordinates, through the resident segments. A tile whose segment is not resident, or a
// layer past the count, reads as an empty cell and is not written.
TileCell GetTile(SegmentManager& segments, int32_t x, int32_t y, uint32_t layer);

// Stores the cell and, when it differs from the stored one, recomputes the edges of the tile and of its
// neighbours.
void SetTile(SegmentManager& segments, int32_t x, int32_t y, uint32_t layer, const TileCell& cell);

// Stores the cell alone (on the main layer after the filth-block rule); false when its segment is not
// resident or the cell did not change.
bool StoreTile(SegmentManager& segments, int32_t x, int32_t y, uint32_t layer, const TileCell& cell);
