/*
 * Applies the filth rules to one main-layer tile. SetTileFilthSides works out each side's new
 * value, reports it to the scene and writes the entry. SetTileFilth follows with the 3 x 3 join
 * update when anything changed. SetTileFilthFlagged builds the four values from the stored entry
 * and then calls SetTileFilth.
 */
#include "world/filth/filth_rules.h"

#include "world/filth/filth_changes.h"
#include "world/filth/filth_joins.h"
#include "world/scene/scene.h"
#include "world/segments/grid_maths.h"

uint32_t SetTileFilthSides(qo_scene& scene, int32_t x, int32_t y, const FilthSides& values, bool overwrite,
                           bool allowChange)
{
    SegmentData* segment =
        scene.Segments() != nullptr ? scene.Segments()->FindLayerData(x, y, kMainLayer) : nullptr;
    if (segment == nullptr)
    {
        return 0;
    }
    const int32_t cx = PositiveMod(x, kSegmentTiles);
    const int32_t cy = PositiveMod(y, kSegmentTiles);
    FilthEntry entry = segment->Filth(cx, cy);
    const TileCell cell = segment->Cell(kMainLayer, cx, cy);
    const bool takesNone = !cell.Solid() || IsFilthBlockTile(cell.SpriteSet(), cell.SpriteTile());
    uint32_t changed = 0;
    for (int side = kSideTop; side <= kSideRight; ++side)
    {
        const uint8_t old = entry.Side(side);
        // Values are masked to 0..15.
        uint8_t value = cell.CollisionBit(side) ? uint8_t(values[size_t(side)] & 15) : 0;
        // Values above 8 are spikes. An old 9 stays 9 when overwrite is off.
        if (!overwrite && old > 8)
        {
            value = old;
        }
        // With allowChange off, an old 2 asked to become 3 stays 2, while asking for 0 still
        // cleans it.
        if (!allowChange && old != 0 && value != 0)
        {
            value = old;
        }
        // This rule comes last, so it clears even spikes from an empty tile or a filth block.
        if (takesNone)
        {
            value = 0;
        }
        // Every side is passed on; RecordFilthSideChange ignores sides whose value stays the same.
        RecordFilthSideChange(scene, *segment, cx, cy, side, old, value, cell);
        changed += old != value ? 1 : 0;
        entry.SetSide(side, value);
    }
    segment->SetFilth(cx, cy, entry);
    return changed;
}

uint32_t SetTileFilth(qo_scene& scene, int32_t x, int32_t y, const FilthSides& values, bool overwrite,
                      bool allowChange)
{
    const uint32_t changed = SetTileFilthSides(scene, x, y, values, overwrite, allowChange);
    if (changed != 0)
    {
        // A non-zero count means the segment was found, so Segments() is not null here.
        UpdateTileEdges3x3(*scene.Segments(), x, y);
    }
    return changed;
}

uint32_t SetTileFilthFlagged(qo_scene& scene, int32_t x, int32_t y, uint8_t value, bool overwrite,
                             bool allowChange, const std::array<bool, 4>& flags)
{
    SegmentData* segment =
        scene.Segments() != nullptr ? scene.Segments()->FindLayerData(x, y, kMainLayer) : nullptr;
    if (segment == nullptr)
    {
        return 0;
    }
    const FilthEntry entry = segment->Filth(PositiveMod(x, kSegmentTiles), PositiveMod(y, kSegmentTiles));
    FilthSides values{};
    for (int side = kSideTop; side <= kSideRight; ++side)
    {
        // Unflagged sides are fed their stored value, so the rules usually leave them as they are.
        values[size_t(side)] = flags[size_t(side)] ? uint8_t(value & 15) : entry.Side(side);
    }
    return SetTileFilth(scene, x, y, values, overwrite, allowChange);
}
