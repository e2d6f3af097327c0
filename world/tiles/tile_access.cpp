#include "world/tiles/tile_access.h"

#include "world/segments/grid_maths.h"
#include "world/segments/segment_manager.h"
#include "world/tiles/tile_edges.h"

TileCell GetTile(SegmentManager& segments, int32_t x, int32_t y, uint32_t layer)
{
    const SegmentData* segment = segments.FindLayerData(x, y, layer);
    if (segment == nullptr)
    {
        return TileCell{};
    }
    return segment->Cell(layer, PositiveMod(x, kSegmentTiles), PositiveMod(y, kSegmentTiles));
}

bool StoreTile(SegmentManager& segments, int32_t x, int32_t y, uint32_t layer, const TileCell& cell)
{
    SegmentData* segment = segments.FindLayerData(x, y, layer);
    if (segment == nullptr)
    {
        return false;
    }
    const int32_t cx = PositiveMod(x, kSegmentTiles);
    const int32_t cy = PositiveMod(y, kSegmentTiles);
    if (segment->Cell(layer, cx, cy) == cell)
    {
        return false;
    }
    // The filth-block rule of the main layer belongs here, before the cell is stored, once tiles carry
    // filth.
    segment->SetCell(layer, cx, cy, cell);
    return true;
}

void SetTile(SegmentManager& segments, int32_t x, int32_t y, uint32_t layer, const TileCell& cell)
{
    if (!StoreTile(segments, x, y, layer, cell))
    {
        return;
    }
    const bool edge = cell.SpriteTile() != 0 && !IsFilthBlockTile(cell.SpriteSet(), cell.SpriteTile());
    UpdateTileEdges(segments, x, y, layer, edge);
}
