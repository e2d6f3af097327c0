/*
 * Grid helpers for the tile queries: world-to-tile conversion, main-layer reads that fall back to
 * an empty cell, and the resident segments' tile rectangle.
 */
#include "world/tile_queries/tile_query.h"

#include "world/segments/grid_maths.h"
#include "world/segments/segment_manager.h"
#include "world/tiles/tile_access.h"

#include <algorithm>

int32_t TileQuery::TileOf(float world)
{
    // Example: 95.9 truncates to 95 and gives tile 1; -30 floor-divides to tile -1 rather than 0.
    return FloorDiv(TruncateWorld(world), kTileSize);
}

TileCell TileQuery::Cell(int32_t x, int32_t y) const
{
    return segments_ != nullptr ? GetTile(*segments_, x, y, kMainLayer) : TileCell{};
}

bool TileQuery::ResidentTiles(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) const
{
    // Tiles outside the resident window read as empty, so no walk needs to look past it.
    if (segments_ == nullptr || segments_->X1() < segments_->X0() || segments_->Y1() < segments_->Y0())
    {
        return false;
    }
    x0 = segments_->X0() * kSegmentTiles;
    y0 = segments_->Y0() * kSegmentTiles;
    // The bounds are inclusive: each is the last tile of the last resident segment.
    x1 = segments_->X1() * kSegmentTiles + kSegmentTiles - 1;
    y1 = segments_->Y1() * kSegmentTiles + kSegmentTiles - 1;
    return true;
}
