/*
 * Soils each exposed, still clean side of a solid filth-block cell with the cell's sprite set, and
 * starts a resting emitter for that side.
 */
#include "world/filth/filth_block.h"

#include "world/filth/filth_emitters.h"
#include "world/segments/segment_data.h"

bool ApplyFilthBlockRule(qo_scene& scene, SegmentData& segment, int32_t x, int32_t y, const TileCell& cell)
{
    if (!cell.Solid() || !IsFilthBlockTile(cell.SpriteSet(), cell.SpriteTile()))
    {
        return false;
    }
    FilthEntry entry = segment.Filth(x, y);
    bool soiled = false;
    for (int side = kSideTop; side <= kSideRight; ++side)
    {
        if ((cell.EdgeBit(side) || cell.CollisionBit(side)) && entry.Side(side) == 0)
        {
            entry.SetSide(side, cell.SpriteSet());
            UpdateRestingEmitter(scene, segment, x, y, side, cell.SpriteSet(), cell);
            soiled = true;
        }
    }
    // The entry is written back only when a side was soiled, so a block whose exposed sides
    // already hold filth leaves the segment's filth untouched.
    if (soiled)
    {
        segment.SetFilth(x, y, entry);
    }
    return soiled;
}
