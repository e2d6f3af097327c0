#pragma once

#include "core/value_types.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>

class qo_render_scene;
class qoSpriteBuffer;
class Sprite;
struct SpriteFrame;

// A small convex polygon kept on the stack: clipping a quadrilateral to a box adds at most four points.
struct ConvexPolygon
{
    static constexpr size_t kMaxPoints = 12;
    std::array<vec2, kMaxPoints> points{};
    size_t count = 0;

    ConvexPolygon() = default;
    ConvexPolygon(std::initializer_list<vec2> list)
    {
        for (const vec2& p : list)
            Add(p);
    }
    void Add(vec2 p)
    {
        if (count < kMaxPoints)
            points[count++] = p;
    }
};

// Where a point of a sprite's picture (sprite coordinates: pixels from its origin) lands in the world.
using SpriteToWorld = std::function<vec2(vec2)>;

// Queues the part of one frame that lies inside a convex polygon of sprite coordinates, each point
// placed by `toWorld`. Every piece of the frame is clipped to the polygon and drawn as a fan of
// triangles, two to a quad, textured from the piece's page through the buffer's cells. Returns the
// number of quads queued.
uint32_t QueueSpriteRegion(qo_render_scene& scene, uint32_t layer, uint32_t subLayer, const Sprite& sprite,
                           const SpriteFrame& frame, qoSpriteBuffer& buffer, uint32_t colour,
                           const ConvexPolygon& polygon, const SpriteToWorld& toWorld);

// The convex polygon clipped to the axis-aligned box [x0, x1] x [y0, y1].
ConvexPolygon ClipToBox(const ConvexPolygon& polygon, float x0, float y0, float x1, float y1);
