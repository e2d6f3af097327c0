/*
 * Finds the props whose drawn boxes overlap a query rectangle on screen. PickProps moves the query
 * into view space, then walks every resident ring segment and the 6 x 6 level blocks around the
 * camera. For each prop, PropViewBox turns and scales the sprite rectangle and places it through
 * the camera and the layer's parallax and scale. PickOverlap then tests each axis. Each hit goes
 * into the results with a reference, until the list is full.
 */
#include "world/collision/prop_picking.h"

#include "core/value_types.h"
#include "graphics/render_scene.h"
#include "world/collision/collision_results.h"
#include "world/props/prop.h"
#include "world/segments/grid_maths.h"
#include "world/segments/level_segment.h"
#include "world/segments/segment_manager.h"

#include <algorithm>

qo_rectangle PropViewBox(const qo_prop& prop, const qo_rectangle& sprite, const camera& view, float parallax,
                         float layerScale)
{
    // Rotation is in degrees.
    const float radians = prop.rotation * kDegreesToRadians;
    const float c = FastCos(radians);
    const float s = FastSin(radians);
    float minX = 0.0f;
    float maxX = 0.0f;
    float minY = 0.0f;
    float maxY = 0.0f;
    bool first = true;
    // The extents of a turned rectangle lie at its corners, so all four are transformed. At 90
    // degrees (c about 0, s 1) a corner (u, v) maps to (-v, u), and a sprite 4 wide and 2 tall
    // gives a box 2 wide and 4 tall.
    for (const float u : {sprite.left, sprite.right})
    {
        for (const float v : {sprite.top, sprite.bottom})
        {
            const float x = prop.scale_x * u * c - prop.scale_y * v * s;
            const float y = prop.scale_x * u * s + prop.scale_y * v * c;
            // The first corner seeds all four bounds, so the zero starting values never widen the
            // box.
            minX = first ? x : std::min(minX, x);
            maxX = first ? x : std::max(maxX, x);
            minY = first ? y : std::min(minY, y);
            maxY = first ? y : std::max(maxY, y);
            first = false;
        }
    }
    const float z = view.zoom;
    // Parallax scales only the box's reach, not its origin. With zoom 2, layer scale 1, prop.x 110
    // and view.x 100, originX is 20; with parallax 0.5 the reach is 1, so minX -1 puts the left
    // edge at 19.
    const float originX = (prop.x - view.x) * z * layerScale;
    const float originY = (prop.y - view.y) * z * layerScale;
    const float reach = parallax * layerScale * z;
    // Returned as top, left, bottom, right.
    return {originY + reach * minY, originX + reach * minX, originY + reach * maxY, originX + reach * maxX};
}

bool PickOverlap(float low, float high, float queryLow, float queryHigh)
{
    // True for partial overlap or containment either way; touching edges do not count, so [0, 10]
    // against [10, 20] fails every clause.
    return (low <= queryLow && queryLow < high) || (queryHigh <= high && low < queryHigh) ||
           (queryLow <= low && low < queryHigh) || (high <= queryHigh && queryLow < high);
}

namespace
{
void PickFrom(const SegmentData& holder, qo_render_scene* renderScene, const PropSpriteRects& spriteRect,
              const camera& view, const qo_rectangle& query, CollisionResultList& results)
{
    for (qo_prop* prop : holder.Props())
    {
        if (results.Full())
        {
            return;
        }
        // Without a render scene, or with a layer index past its layers, the prop is placed as if
        // parallax and scale were 1.
        float parallax = 1.0f;
        float scale = 1.0f;
        if (renderScene != nullptr && prop->layer_group < renderScene->LayerCount())
        {
            const RenderLayer& layer = renderScene->Layer(prop->layer_group);
            parallax = layer.parallax;
            scale = layer.scale;
        }
        const qo_rectangle box = PropViewBox(*prop, spriteRect(*prop), view, parallax, scale);
        if (PickOverlap(box.left, box.right, query.left, query.right) &&
            PickOverlap(box.top, box.bottom, query.top, query.bottom))
        {
            results.AddProp(prop);
        }
    }
}
} // namespace

int32_t PickProps(SegmentManager& segments, qo_render_scene* renderScene, const PropSpriteRects& spriteRect,
                  const camera& view, const qo_rectangle& query, CollisionResultList& results)
{
    results.Clear();
    const float z = view.zoom;
    // The query gets the camera offset and zoom but no layer scale, while each box carries its own
    // layer's scale.
    const qo_rectangle zoomed{z * (query.top - view.y), z * (query.left - view.x),
                              z * (query.bottom - view.y), z * (query.right - view.x)};
    // The ring is RingSize by RingSize slots; RingSlot gives null for an empty one, and those are
    // skipped.
    const int32_t slots = segments.RingSize() * segments.RingSize();
    for (int32_t slot = 0; slot < slots; ++slot)
    {
        if (const SegmentData* segment = segments.RingSlot(slot))
        {
            PickFrom(*segment, renderScene, spriteRect, view, zoomed, results);
        }
    }
    // Blocks start two before the block holding the camera on each axis, so the loops cover six
    // blocks: if the camera's column is 10, columns 8 to 13.
    const int32_t bx0 = FloorDiv(TruncateWorld(view.x), kBlockWorldSize) - 2;
    const int32_t by0 = FloorDiv(TruncateWorld(view.y), kBlockWorldSize) - 2;
    for (int32_t bx = bx0; bx < bx0 + 6; ++bx)
    {
        for (int32_t by = by0; by < by0 + 6; ++by)
        {
            // Positions with no level block are skipped.
            if (LevelSegment* block = segments.Store().FindLevelBlock(bx, by))
            {
                PickFrom(block->Contents(), renderScene, spriteRect, view, zoomed, results);
            }
        }
    }
    return results.Count();
}
