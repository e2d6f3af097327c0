#pragma once

#include "core/value_types.h"

#include <cstdint>
#include <functional>

class CollisionResultList;
class SegmentManager;
class qo_prop;
class qo_render_scene;

// Where a prop's sprite is drawn relative to its position, before rotation and scale: top, left, bottom,
// right (the scene's drawing tables know it).
using PropSpriteRects = std::function<qo_rectangle(const qo_prop&)>;

// The prop's drawn box in view space: its sprite rectangle turned and scaled, then moved and zoomed by the
// camera through its layer's parallax factor and scale.
qo_rectangle PropViewBox(const qo_prop& prop, const qo_rectangle& sprite, const camera& view, float parallax,
                         float layerScale);

// Whether the drawn box overlaps the query box on one axis: [low, high] against [queryLow, queryHigh].
bool PickOverlap(float low, float high, float queryLow, float queryHigh);

// Refills `results` with the props drawn over `query` (world units, zoomed about the camera without
// layer scaling): the props of every resident segment, then the backdrop props of the 6 x 6 level
// blocks around the camera. Returns the count.
int32_t PickProps(SegmentManager& segments, qo_render_scene* renderScene, const PropSpriteRects& spriteRect,
                  const camera& view, const qo_rectangle& query, CollisionResultList& results);
