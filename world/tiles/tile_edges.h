#pragma once

#include "world/tiles/tile_cell.h"

#include <cstdint>

class TileGrid;

// Recomputes the edges around a changed tile: its own four sides with `edge` and its neighbours' facing
// sides with the opposite, then the end joins of every side of the 3 x 3 tiles around it. Every cell
// changed goes through the grid's Store.
void UpdateTileEdges(TileGrid& tiles, int32_t x, int32_t y, uint32_t layer, bool edge);

// First stage for one side of `tile` against `neighbour`, the tile across that side: the side's edge and
// collision bits, its end bits cleared.
TileCell EdgeSideFirstStage(TileCell tile, const TileCell& neighbour, int side, bool edge);

// Second stage for one side of tile (x, y): whether each end of its edge joins a neighbour's, and the bend
// toward it. Sides without an edge or collision bit are left alone.
void EdgeSideJoins(TileGrid& tiles, int32_t x, int32_t y, uint32_t layer, int side);

// The angle of a tile's surface on one side, in whole degrees: its shape's angle where the shape slopes
// that way, else the side's own direction (top 0, bottom 180, left -90, right 90).
int TileSideAngle(const TileCell& cell, int side);

// An angle in whole degrees brought into (-180, 180].
int WrapDegrees(int degrees);
