#include "world/tile_queries/tile_query.h"

#include "core/maths.h"
#include "core/value_types.h"
#include "world/tiles/tile_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// Polygon side k runs from corner k to corner k + 1: top, right, bottom, left.
constexpr int kEdgeSides[4] = {kSideTop, kSideRight, kSideBottom, kSideLeft};

float Cross(vec2 a, vec2 b)
{
    return a.x * b.y - a.y * b.x;
}

struct RayHit
{
    bool hit = false;
    float t = 1.0f;
    int side = 0;
    float angle = 0.0f;
    int32_t column = 0;
    int32_t row = 0;
};

// Meets the segment with each collision side of a solid tile, in tile-local coordinates. Only the front
// of a surface stops the ray: a back face neither hits nor shortens it, so a ray leaving the solid tile it
// starts in goes on.
void TestTile(const TileCell& cell, int32_t column, int32_t row, vec2 start, vec2 end, RayHit& ray)
{
    constexpr float size = float(TileQuery::kTileSize);
    const TileShape& shape = TileShapeOf(cell.Shape());
    const vec2 origin{float(column) * size, float(row) * size};
    const vec2 p = start - origin;
    const vec2 r = end - start;
    for (int k = 0; k < 4; ++k)
    {
        if (!cell.CollisionBit(kEdgeSides[k]))
            continue;
        const vec2 a{shape.corners[k][0] * size, shape.corners[k][1] * size};
        const vec2 b{shape.corners[(k + 1) % 4][0] * size, shape.corners[(k + 1) % 4][1] * size};
        const vec2 e = b - a;
        const float denominator = Cross(r, e);
        // Sides of no length and sides parallel to the ray are never met.
        if ((e.x == 0.0f && e.y == 0.0f) || denominator == 0.0f)
            continue;
        const float t = Cross(a - p, e) / denominator;
        const float u = Cross(a - p, r) / denominator;
        if (!(u >= 0.0f && u <= 1.0f && t >= 0.0f && t <= ray.t))
            continue;
        // The side's outward normal as an angle: 0 up, clockwise, as the shape table's angles.
        const float angle = std::atan2(e.y, e.x) * 57.29578f;
        const float radians = angle * kDegreesToRadians;
        if (r.x * FastSin(radians) - r.y * FastCos(radians) > 0.0f)
            continue;
        ray = {true, t, kEdgeSides[k], angle, column, row};
    }
}

// Cuts the segment's parameter range [t0, t1] to the box; false when nothing of it lies inside.
bool Clip(vec2 start, vec2 delta, double x0, double y0, double x1, double y1, double& t0, double& t1)
{
    const double p[4] = {-delta.x, delta.x, -delta.y, delta.y};
    const double q[4] = {start.x - x0, x1 - start.x, start.y - y0, y1 - start.y};
    for (int i = 0; i < 4; ++i)
    {
        if (p[i] == 0.0)
        {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    return t0 <= t1;
}

int Sign(float value)
{
    return value > 1e-5f ? 1 : value < -1e-5f ? -1 : 0;
}
} // namespace

tile_collision TileQuery::RayCast(float x1, float y1, float x2, float y2) const
{
    const vec2 start{x1, y1};
    const vec2 end{x2, y2};
    const vec2 delta = end - start;
    tile_collision result;
    // A miss ends where the segment ends.
    result.outside_x = x2;
    result.outside_y = y2;
    int32_t tx0 = 0;
    int32_t ty0 = 0;
    int32_t tx1 = 0;
    int32_t ty1 = 0;
    if (!std::isfinite(delta.x) || !std::isfinite(delta.y) || !ResidentTiles(tx0, ty0, tx1, ty1))
    {
        return result;
    }
    // Only the resident tiles can be solid: walk the part of the segment over them.
    double t0 = 0.0;
    double t1 = 1.0;
    constexpr double size = double(kTileSize);
    if (!Clip(start, delta, tx0 * size, ty0 * size, (tx1 + 1) * size, (ty1 + 1) * size, t0, t1))
    {
        return result;
    }
    const vec2 first = start + delta * float(t0);
    const vec2 last = start + delta * float(t1);

    vec2 direction = delta;
    Normalise(direction);
    const float major = std::max(std::fabs(direction.x), std::fabs(direction.y));
    const vec2 step = major > 0.0f ? direction * (1.0f / major) : vec2{0.0f, 0.0f};
    const int sx = Sign(direction.x);
    const int sy = Sign(direction.y);

    int32_t column = TileOf(first.x);
    int32_t row = TileOf(first.y);
    const int32_t endColumn = TileOf(last.x);
    const int32_t endRow = TileOf(last.y);
    vec2 point = first;
    // Each step crosses into a neighbour toward the end, or moves half a tile along the ray; twice the
    // tile distance is more than any walk needs, and also ends walks that float rounding would stall.
    const int32_t steps = 2 * (std::abs(endColumn - column) + std::abs(endRow - row)) + 8;
    RayHit ray;
    for (int32_t i = 0; i < steps; ++i)
    {
        const TileCell cell = Cell(column, row);
        if (cell.Solid())
        {
            TestTile(cell, column, row, start, end, ray);
            if (ray.hit)
                break;
        }
        if ((column - endColumn) * sx >= 0 && (row - endRow) * sy >= 0)
            break;

        const float left = float(column) * float(kTileSize);
        const float top = float(row) * float(kTileSize);
        const float right = left + float(kTileSize);
        const float bottom = top + float(kTileSize);
        auto crossesAtY = [&](float y, float& x)
        {
            x = x1 + (y - y1) / delta.y * delta.x;
            return x >= left && x <= right;
        };
        auto crossesAtX = [&](float x, float& y)
        {
            y = y1 + (x - x1) / delta.x * delta.y;
            return y >= top && y <= bottom;
        };
        float crossing = 0.0f;
        if (delta.y < 0.0f && crossesAtY(top, crossing))
        {
            point = {crossing, top};
            --row;
        }
        else if (delta.y > 0.0f && crossesAtY(bottom, crossing))
        {
            point = {crossing, bottom};
            ++row;
        }
        else if (delta.x < 0.0f && crossesAtX(left, crossing))
        {
            point = {left, crossing};
            --column;
        }
        else if (delta.x > 0.0f && crossesAtX(right, crossing))
        {
            point = {right, crossing};
            ++column;
        }
        else
        {
            point = point + step * (float(kTileSize) / 2.0f);
            column = TileOf(point.x);
            row = TileOf(point.y);
        }
    }
    if (!ray.hit)
    {
        return result;
    }
    result.x = ray.column;
    result.y = ray.row;
    result.outside_x = x1 + ray.t * delta.x;
    result.outside_y = y1 + ray.t * delta.y;
    result.side = ray.side;
    result.type = int32_t(Round(ray.angle));
    result.angle = result.type;
    result.is_solid = true;
    return result;
}
