#pragma once

#include "core/value_types.h"

#include <cstdint>
#include <functional>
#include <vector>

class qo_render_scene;
class qoSpriteBuffer;
class Sprite;
struct SpriteFrame;

// Where a point of a sprite's picture (sprite coordinates: pixels from its origin) lands in the world.
using SpriteToWorld = std::function<vec2(vec2)>;

// Queues the part of one frame that lies inside a convex polygon of sprite coordinates, each point
// placed by `toWorld`. Every piece of the frame is clipped to the polygon and drawn as a fan of
// triangles, two to a quad, textured from the piece's page through the buffer's cells. Returns the
// number of quads queued.
uint32_t QueueSpriteRegion(qo_render_scene& scene, uint32_t layer, uint32_t subLayer, const Sprite& sprite,
                           const SpriteFrame& frame, qoSpriteBuffer& buffer, uint32_t colour,
                           const std::vector<vec2>& polygon, const SpriteToWorld& toWorld);

// The convex polygon clipped to the axis-aligned box [x0, x1] x [y0, y1].
std::vector<vec2> ClipToBox(const std::vector<vec2>& polygon, float x0, float y0, float x1, float y1);
