#include "world/tiles/tile_access.h"

#include "world/filth/filth_block.h"
#include "world/filth/filth_emitters.h"
#include "world/filth/filth_joins.h"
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
    const bool soiled = layer == kMainLayer && ApplyFilthBlockRule(*segment, cx, cy, cell);
    const TileCell before = segment->Cell(layer, cx, cy);
    const bool changed = !(before == cell);
    if (changed)
    {
        segment->SetCell(layer, cx, cy, cell);
    }
    if (changed && layer == kMainLayer)
    {
        FollowTileSolidity(*segment, cx, cy, before, cell);
    }
    if (soiled)
    {
        UpdateTileEdges3x3(segments, x, y);
    }
    return changed;
}

void SetTile(SegmentManager& segments, int32_t x, int32_t y, uint32_t layer, const TileCell& cell)
{
    if (!StoreTile(segments, x, y, layer, cell))
    {
        return;
    }
    const bool edge = cell.SpriteTile() != 0 && !IsFilthBlockTile(cell.SpriteSet(), cell.SpriteTile());
    UpdateTileEdges(segments, x, y, layer, edge);
    if (layer == kMainLayer)
    {
        // Filth runs on across tiles by their shapes, so a new shape can join or part it.
        UpdateTileEdges3x3(segments, x, y);
    }
}
