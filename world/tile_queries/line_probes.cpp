/*
 * Finds where a horizontal or vertical probe first meets a tile surface. Probe walks one row or
 * column from the near tile toward the far one, within the resident range plus one tile each side.
 * For each solid tile with the rule's collision side, it computes where the polygon side crosses
 * the probe line. The first crossing that passes Hits is returned with an adjusted angle. The four
 * public methods only pick the direction.
 */
#include "world/tile_queries/tile_query.h"

#include "core/value_types.h"
#include "world/tiles/tile_shapes.h"

#include <algorithm>
#include <iterator>

namespace
{
// The values index kRules, so the two must stay in the same order.
enum Direction : int
{
    kRight,
    kLeft,
    kRoof,
    kGround,
};

// Per direction: the tile side it meets, the polygon side that is its surface (corner indexes), and the
// shapes it ignores, whose surface side has no length or faces away.
struct ProbeRule
{
    // True when the probe moves along a row, with x changing and y fixed; false for a column.
    bool alongRow;
    int side;
    int cornerA;
    int cornerB;
    // Matched by equality against TileShape::angle.
    int skipped[4];
};

// A probe moving right meets a tile's left side, and one moving left meets its right side.
constexpr ProbeRule kRules[] = {
    {true, kSideLeft, 0, 3, {-45, -135, -26, -154}},
    {true, kSideRight, 1, 2, {45, 135, 26, 154}},
    {false, kSideBottom, 2, 3, {116, -116, 116, -116}},
    {false, kSideTop, 0, 1, {64, -64, 64, -64}},
};

// Shape corners are in tile units, scaled by kTileSize and offset by the tile's origin: corner x 1
// in column 2 lands at 3 * kTileSize.
vec2 Corner(const TileShape& shape, int corner, int32_t column, int32_t row)
{
    constexpr float size = float(TileQuery::kTileSize);
    return {shape.corners[corner][0] * size + float(column) * size,
            shape.corners[corner][1] * size + float(row) * size};
}

// Horizontal probes need the surface strictly between near and far: with near 10 and far 50, a
// surface at 30 hits and one at 50 does not. Vertical probes are bounded only by far, and reject a
// surface beyond near when the side's angle is outside the direction's range.
bool Hits(int direction, float near, float far, float surface, float angle)
{
    switch (direction)
    {
    case kRight:
        return near < surface && surface < far;
    case kLeft:
        return far < surface && surface < near;
    case kRoof:
        // Above the box only ceilings count; a steep side reaching below it is not one.
        return surface > far && !(surface > near && angle >= -116.0f && angle <= 116.0f);
    default:
        return surface < far && !(surface < near && (angle < -64.0f || angle > 64.0f));
    }
}

// An angle outside the direction's range is replaced by that direction's flat value: for kRight,
// -30 is outside -135..-45, so -90 is reported.
float ReportedAngle(int direction, float angle)
{
    switch (direction)
    {
    case kRight:
        return angle >= -135.0f && angle <= -45.0f ? angle : -90.0f;
    case kLeft:
        return angle >= 45.0f && angle <= 135.0f ? angle : 90.0f;
    case kRoof:
        return angle < -115.0f || angle > 115.0f ? angle : 180.0f;
    default:
        return angle >= -64.0f && angle <= 64.0f ? angle : 0.0f;
    }
}
} // namespace

ProbeHit TileQuery::Probe(int direction, float near, float far, float fixed) const
{
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
    // Without resident tiles there is nothing to probe.
    if (!ResidentTiles(x0, y0, x1, y1))
    {
        return {};
    }
    const ProbeRule& rule = kRules[direction];
    const int32_t line = TileOf(fixed);
    const int32_t lineLow = rule.alongRow ? y0 : x0;
    const int32_t lineHigh = rule.alongRow ? y1 : x1;
    // A probe line outside the resident rows or columns misses.
    if (line < lineLow || line > lineHigh)
    {
        return {};
    }
    // Walk from the near tile toward the far one, only over resident tiles.
    const int32_t from = TileOf(near);
    const int32_t to = TileOf(far);
    const int step = to >= from ? 1 : -1;
    const int32_t low = rule.alongRow ? x0 : y0;
    const int32_t high = rule.alongRow ? x1 : y1;
    // Both ends are clamped to one tile past the resident range, so a walk from far away still
    // starts or stops there. When both ends clamp to the same tile, only that tile is visited.
    const int32_t first = std::clamp(from, low - 1, high + 1);
    const int32_t last = std::clamp(to, low - 1, high + 1);
    for (int32_t i = first;; i += step)
    {
        const int32_t column = rule.alongRow ? i : line;
        const int32_t row = rule.alongRow ? line : i;
        const TileCell cell = Cell(column, row);
        if (cell.Solid() && cell.CollisionBit(rule.side))
        {
            const TileShape& shape = TileShapeOf(cell.Shape());
            const bool skipped = std::find(std::begin(rule.skipped), std::end(rule.skipped), shape.angle) !=
                                 std::end(rule.skipped);
            const vec2 a = Corner(shape, rule.cornerA, column, row);
            const vec2 b = Corner(shape, rule.cornerB, column, row);
            // A side without extent across the probe has no point to meet.
            const bool crossable = rule.alongRow ? a.y != b.y : a.x != b.x;
            if (!skipped && crossable)
            {
                const float surface = rule.alongRow ? LineXAtY(a, b, fixed) : LineYAtX(a, b, fixed);
                if (Hits(direction, near, far, surface, shape.exactAngle))
                {
                    // The first hit in walk order wins, which is the one nearest the near tile.
                    return {true, ReportedAngle(direction, shape.exactAngle), surface};
                }
            }
        }
        if (i == last)
        {
            break;
        }
    }
    return {};
}

ProbeHit TileQuery::ProbeRight(float near, float far, float y) const
{
    return Probe(kRight, near, far, y);
}

ProbeHit TileQuery::ProbeLeft(float near, float far, float y) const
{
    return Probe(kLeft, near, far, y);
}

ProbeHit TileQuery::ProbeRoof(float near, float far, float x) const
{
    return Probe(kRoof, near, far, x);
}

ProbeHit TileQuery::ProbeGround(float near, float far, float x) const
{
    return Probe(kGround, near, far, x);
}
