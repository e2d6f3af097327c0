#pragma once

#include "world/tiles/tile_cell.h"

#include <cstdint>

class SegmentManager;

// Tiles by tile coordinates, through the resident segments. A tile whose segment is not resident, or a
// layer past the count, reads as an empty cell and is not written.
TileCell GetTile(SegmentManager& segments, int32_t x, int32_t y, uint32_t layer);

// Stores the cell as it is; false when its segment is not resident or the cell did not change.
bool StoreTileCell(SegmentManager& segments, int32_t x, int32_t y, uint32_t layer, const TileCell& cell);

// The tiles that the edge routines read and write. This one stores cells as they are; the scene's own
// grid also applies its rules to each cell it stores.
class TileGrid
{
public:
    explicit TileGrid(SegmentManager& segments) : segments_(segments) {}
    virtual ~TileGrid() = default;
    TileGrid(const TileGrid&) = delete;
    TileGrid& operator=(const TileGrid&) = delete;

    SegmentManager& Segments() const { return segments_; }
    TileCell Get(int32_t x, int32_t y, uint32_t layer) const { return GetTile(segments_, x, y, layer); }
    // False when the segment is not resident or the cell did not change.
    virtual bool Store(int32_t x, int32_t y, uint32_t layer, const TileCell& cell)
    {
        return StoreTileCell(segments_, x, y, layer, cell);
    }

private:
    SegmentManager& segments_;
};
