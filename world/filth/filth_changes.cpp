/*
 * Records one filth side change for the segment's next step. The scene's pending map keeps the
 * first old value and the latest new value of each side. The first change of a side also feeds the
 * scene's change record.
 */
#include "world/filth/filth_changes.h"

#include "world/filth/filth_emitters.h"
#include "world/scene/scene.h"
#include "world/segments/grid_maths.h"
#include "world/segments/segment_data.h"

void RecordFilthSideChange(qo_scene& scene, const SegmentData& segment, int32_t x, int32_t y, int side,
                           uint8_t oldValue, uint8_t newValue, const TileCell& cell)
{
    if (oldValue == newValue)
    {
        return;
    }
    // try_emplace leaves an entry already pending untouched, so its oldValue stays the first one
    // of the step and only newValue moves on.
    const auto [it, first] = scene.FilthSidesOf(segment).pending.try_emplace(
        FilthSideKey(side, x, y), FilthSideChange{oldValue, newValue});
    it->second.newValue = newValue;
    if (first)
    {
        const vec2 position{float((segment.X() * kSegmentTiles + x) * kTileSize),
                            float((segment.Y() * kSegmentTiles + y) * kTileSize)};
        if (newValue != 0)
        {
            scene.RecordFilthChange(newValue, position);
        }
        if (oldValue != 0)
        {
            scene.RecordFilthChange(-int32_t(oldValue), position);
        }
    }
    UpdateRestingEmitter(scene, segment, x, y, side, newValue, cell);
}
