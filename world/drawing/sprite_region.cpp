/*
 * Clips a convex polygon to axis-aligned boxes with Sutherland-Hodgman passes and uses it to queue
 * only part of a sprite frame. QueueSpriteRegion clips the polygon against each piece's box, fans
 * the result into quads and places every point through the caller's mapping, so the same code
 * draws cut-out tile bodies, stretched strips and turned caps.
 */
#include "world/drawing/sprite_region.h"

#include "graphics/render_primitive.h"
#include "graphics/render_scene.h"
#include "graphics/sprite_buffer.h"
#include "graphics/sprite_set.h"

namespace
{
// One Sutherland-Hodgman pass: keeps the side of the line where inside(p) holds.
template <typename Inside, typename Cross>
ConvexPolygon ClipAgainst(const ConvexPolygon& polygon, Inside inside, Cross cross)
{
    // An empty input yields an empty output, because the loop never runs.
    ConvexPolygon out;
    const size_t n = polygon.count;
    for (size_t i = 0; i < n; ++i)
    {
        const vec2 current = polygon.points[i];
        // The previous point wraps to the last one, so the closing edge is tested too.
        const vec2 previous = polygon.points[(i + n - 1) % n];
        const bool currentIn = inside(current);
        const bool previousIn = inside(previous);
        if (currentIn != previousIn)
        {
            // The crossing is added before the current point, keeping the points in their original
            // winding.
            out.Add(cross(previous, current));
        }
        if (currentIn)
        {
            out.Add(current);
        }
    }
    return out;
}

vec2 AtX(vec2 a, vec2 b, float x)
{
    // Only called for an edge whose ends lie on opposite sides of x, so b.x differs from a.x.
    const float t = (x - a.x) / (b.x - a.x);
    return {x, a.y + (b.y - a.y) * t};
}

vec2 AtY(vec2 a, vec2 b, float y)
{
    const float t = (y - a.y) / (b.y - a.y);
    return {a.x + (b.x - a.x) * t, y};
}
} // namespace

ConvexPolygon ClipToBox(const ConvexPolygon& polygon, float x0, float y0, float x1, float y1)
{
    // Each pass can add a point, so one quadrilateral grows to at most eight points; Add drops
    // points past twelve.
    ConvexPolygon out = polygon;
    out = ClipAgainst(
        out, [x0](vec2 p) { return p.x >= x0; }, [x0](vec2 a, vec2 b) { return AtX(a, b, x0); });
    out = ClipAgainst(
        out, [x1](vec2 p) { return p.x <= x1; }, [x1](vec2 a, vec2 b) { return AtX(a, b, x1); });
    out = ClipAgainst(
        out, [y0](vec2 p) { return p.y >= y0; }, [y0](vec2 a, vec2 b) { return AtY(a, b, y0); });
    out = ClipAgainst(
        out, [y1](vec2 p) { return p.y <= y1; }, [y1](vec2 a, vec2 b) { return AtY(a, b, y1); });
    return out;
}

uint32_t QueueSpriteRegion(qo_render_scene& scene, uint32_t layer, uint32_t subLayer, const Sprite& sprite,
                           const SpriteFrame& frame, qoSpriteBuffer& buffer, uint32_t colour,
                           const ConvexPolygon& polygon, const SpriteToWorld& toWorld)
{
    uint32_t queuedCount = 0;
    // All quads of the frame share one key, taken from the buffer's texture with the main mode.
    const uint32_t key = MakeKey(buffer.TextureIndex(), kModeMain, 0);
    for (uint32_t i = 0; i < frame.pieceCount; ++i)
    {
        const SpritePiece* piece = sprite.GetPiece(frame.firstPiece + i);
        if (piece == nullptr)
        {
            // A missing piece ends the loop, so no later piece of this frame is drawn.
            break;
        }
        const float px = float(piece->x);
        const float py = float(piece->y);
        // Piece bounds are relative to the piece's position, so they are shifted to sprite
        // coordinates before clipping.
        const ConvexPolygon part = ClipToBox(polygon, float(piece->left) + px, float(piece->top) + py,
                                             float(piece->right) + px, float(piece->bottom) + py);
        // Fewer than three points enclose no area.
        if (part.count < 3)
        {
            continue;
        }
        // Fan from the first point: triangles (0, k, k + 1) and (0, k + 1, k + 2) fill one quad, whose
        // index order draws (0, 1, 2) and (0, 2, 3); an odd last triangle repeats its final point.
        for (size_t k = 1; k + 1 < part.count; k += 2)
        {
            const vec2 corners[4] = {part.points[0], part.points[k], part.points[k + 1],
                                     part.points[k + 2 < part.count ? k + 2 : k + 1]};
            RenderPrimitive quad;
            quad.Init();
            for (int v = 0; v < 4; ++v)
            {
                const vec2 world = toWorld(corners[v]);
                RenderVertex& vertex = quad.vertices[v];
                vertex.position[0] = world.x;
                vertex.position[1] = world.y;
                vertex.position[2] = 0.0f;
                vertex.position[3] = 1.0f;
                // Texture coordinates are pixels relative to the piece's position, taken before
                // the point is mapped to the world.
                vertex.texcoord0[0] = corners[v].x - px;
                vertex.texcoord0[1] = corners[v].y - py;
                vertex.texcoord0[2] = 0.0f;
                vertex.texcoord0[3] = 0.0f;
            }
            quad.cell = piece->page;
            quad.SetColour(colour, key, kDefaultFogWord);
            if (frame.translucent != 0)
            {
                // Translucent frames set the translucent flag in the key's top byte.
                quad.key |= uint32_t(kKeyTranslucent) << 24;
            }
            // QueuePrimitive may return null; only queued quads are mapped to a buffer slot and
            // counted.
            if (RenderPrimitive* queued = scene.QueuePrimitive(quad, layer, subLayer))
            {
                buffer.MapQuadToSlot(*queued, sprite.set);
                ++queuedCount;
            }
        }
    }
    return queuedCount;
}
