/*
 * Edits a scene's tiles through a TileGrid that stores into the scene's segments. Store finds the
 * segment holding the layer, applies the filth-block rule on the main layer, writes the cell only
 * if it differs, and passes any solidity change to the filth emitters. SetTile wraps Store and
 * recomputes edges only when Store reports a change.
 */
#include "world/scene/scene_tiles.h"

#include "world/filth/filth_block.h"
#include "world/filth/filth_emitters.h"
#include "world/filth/filth_joins.h"
#include "world/scene/scene.h"
#include "world/segments/grid_maths.h"
#include "world/tiles/tile_edges.h"

SceneTileGrid::SceneTileGrid(qo_scene& scene) : TileGrid(*scene.Segments()), scene_(scene) {}

bool SceneTileGrid::Store(int32_t x, int32_t y, uint32_t layer, const TileCell& cell)
{
    // A position with no segment carrying this layer stores nothing and reports no change.
    SegmentData* segment = Segments().FindLayerData(x, y, layer);
    if (segment == nullptr)
    {
        return false;
    }
    const int32_t cx = PositiveMod(x, kSegmentTiles);
    const int32_t cy = PositiveMod(y, kSegmentTiles);
    const bool soiled = layer == kMainLayer && ApplyFilthBlockRule(scene_, *segment, cx, cy, cell);
    const TileCell before = segment->Cell(layer, cx, cy);
    const bool changed = !(before == cell);
    if (changed)
    {
        segment->SetCell(layer, cx, cy, cell);
    }
    if (changed && layer == kMainLayer)
    {
        FollowTileSolidity(scene_, *segment, cx, cy, before, cell);
    }
    if (soiled)
    {
        UpdateTileEdges3x3(Segments(), x, y);
    }
    return changed;
}

void SetTile(qo_scene& scene, int32_t x, int32_t y, uint32_t layer, const TileCell& cell)
{
    if (scene.Segments() == nullptr)
    {
        return;
    }
    SceneTileGrid tiles(scene);
    // An unchanged cell stops here, with no edge work.
    if (!tiles.Store(x, y, layer, cell))
    {
        return;
    }
    // A sprite tile that is not a filth-block tile counts as an edge; an empty cell or a filth
    // block does not.
    const bool edge = cell.SpriteTile() != 0 && !IsFilthBlockTile(cell.SpriteSet(), cell.SpriteTile());
    UpdateTileEdges(tiles, x, y, layer, edge);
    if (layer == kMainLayer)
    {
        // Filth runs on across tiles by their shapes, so a new shape can join or part it.
        UpdateTileEdges3x3(tiles.Segments(), x, y);
    }
}
