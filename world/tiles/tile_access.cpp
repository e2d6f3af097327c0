/*
 * Reads and writes single tile cells by tile coordinates, through the segment that holds each one.
 */
#include "world/tiles/tile_access.h"

#include "world/segments/grid_maths.h"
#include "world/segments/segment_manager.h"

TileCell GetTile(SegmentManager& segments, int32_t x, int32_t y, uint32_t layer)
{
    const SegmentData* segment = segments.FindLayerData(x, y, layer);
    if (segment == nullptr)
    {
        // A missing segment reads as empty, so it is never solid.
        return TileCell{};
    }
    // PositiveMod keeps negative tiles inside their segment: x = -1 maps to the segment's last
    // column.
    return segment->Cell(layer, PositiveMod(x, kSegmentTiles), PositiveMod(y, kSegmentTiles));
}

bool StoreTileCell(SegmentManager& segments, int32_t x, int32_t y, uint32_t layer, const TileCell& cell)
{
    SegmentData* segment = segments.FindLayerData(x, y, layer);
    if (segment == nullptr)
    {
        return false;
    }
    const int32_t cx = PositiveMod(x, kSegmentTiles);
    const int32_t cy = PositiveMod(y, kSegmentTiles);
    // Comparing first makes the return value true only when the stored bytes actually change.
    if (segment->Cell(layer, cx, cy) == cell)
    {
        return false;
    }
    segment->SetCell(layer, cx, cy, cell);
    return true;
}
