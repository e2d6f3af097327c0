/*
 * Throws filth from a grid of sample points spread over a box. Each sample looks at every solid
 * main-layer tile within reach and takes the sides whose middle lies inside the cone or near its
 * axis. A side is kept only when a ray from the sample toward it hits that same tile and side
 * first. Marked sides are gathered per tile in an ordered map. Each tile is then soiled through
 * SetTileFilthFlagged, which applies the set rules and the joins.
 */
#include "world/filth/filth_projection.h"

#include "core/value_types.h"
#include "world/filth/filth_joins.h"
#include "world/filth/filth_rules.h"
#include "world/scene/scene.h"
#include "world/segments/grid_maths.h"
#include "world/tile_queries/tile_query.h"
#include "world/tiles/tile_access.h"
#include "world/tiles/tile_shapes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace
{
// Scripts can ask for any box and distance; these keep one call's work bounded (a box of 1024 x 1024
// half-tile samples, a reach of 64 tiles), far past any throw the game makes.
constexpr int32_t kMaxSamples = 1025;
constexpr int32_t kMaxReach = 64;

int32_t SampleCount(float extent, float halfTile)
{
    // One sample per half tile of extent plus one, capped at kMaxSamples. An extent of 3 half
    // tiles gives 4 samples, and an extent of 0 gives 1.
    return std::min(int32_t(std::lround(std::fabs(extent) / halfTile)), kMaxSamples - 1) + 1;
}

float SampleFraction(int32_t i, int32_t n)
{
    // A single sample sits in the middle of the box. Otherwise the samples run from one edge (0)
    // to the other (1).
    return n == 1 ? 0.5f : float(i) / float(n - 1);
}

vec2 SideMiddle(const TileCell& cell, int32_t x, int32_t y, int side)
{
    const TileShape& shape = TileShapeOf(cell.Shape());
    const float* a = shape.corners[kTileSideEnds[side][0]];
    const float* b = shape.corners[kTileSideEnds[side][1]];
    const float size = float(kTileSize);
    return {(float(x) + (a[0] + b[0]) * 0.5f) * size, (float(y) + (a[1] + b[1]) * 0.5f) * size};
}
} // namespace

uint32_t ProjectTileFilth(qo_scene& scene, const FilthProjection& p)
{
    // The change record is emptied even when the call returns early.
    scene.ClearFilthChanges();
    SegmentManager* segments = scene.Segments();
    if (segments == nullptr || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.width) ||
        !std::isfinite(p.height) || !std::isfinite(p.angle) || !std::isfinite(p.distance) ||
        !std::isfinite(p.cone))
    {
        return 0;
    }
    const float size = float(kTileSize);
    const int32_t nx = SampleCount(p.width, size / 2.0f);
    const int32_t ny = SampleCount(p.height, size / 2.0f);
    // Tiles are searched this far from the sample's tile. A distance of 2.6 tiles gives floor(0.5
    // + 2.6) = 3, and the result is always clamped to 1..64.
    const int32_t reach = std::clamp(int32_t(std::floor((size / 2.0f + p.distance) / size)), 1, kMaxReach);
    // Angle 0 gives (0, -1), pointing up, and angle 90 gives (1, 0); y grows downward.
    const vec2 d{FastSin(p.angle * kDegreesToRadians), -FastCos(p.angle * kDegreesToRadians)};
    // A side is in the cone when the cosine of its angle from d reaches this value. A cone of 90
    // gives about 0.707.
    const float coneCos = FastCos(p.cone * 0.5f * kDegreesToRadians);
    const TileQuery query(segments, qo_scene::kSideCollisionFactor);

    // Marked sides by tile, in tile order, so that tiles are soiled in a fixed order.
    std::map<std::pair<int32_t, int32_t>, uint8_t> marked;
    for (int32_t i = 0; i < nx; ++i)
    {
        for (int32_t j = 0; j < ny; ++j)
        {
            const vec2 point{p.x - p.width / 2.0f + SampleFraction(i, nx) * p.width,
                             p.y - p.height / 2.0f + SampleFraction(j, ny) * p.height};
            const int32_t px = TileQuery::TileOf(point.x);
            const int32_t py = TileQuery::TileOf(point.y);
            for (int32_t tx = px - reach; tx <= px + reach; ++tx)
            {
                for (int32_t ty = py - reach; ty <= py + reach; ++ty)
                {
                    const TileCell cell = GetTile(*segments, tx, ty, kMainLayer);
                    if (!cell.Solid())
                        continue;
                    for (int side = kSideTop; side <= kSideRight; ++side)
                    {
                        // This creates a zero entry for every solid tile looked at; tiles that end
                        // with no marked side are skipped below.
                        uint8_t& sides = marked[{tx, ty}];
                        if ((sides >> side & 1) != 0 || !cell.CollisionBit(side))
                            continue;
                        const vec2 m = SideMiddle(cell, tx, ty, side);
                        const vec2 toward{m.x - point.x, m.y - point.y};
                        const float length = std::sqrt(toward.x * toward.x + toward.y * toward.y);
                        // A sample lying exactly on a side's middle has no direction toward it.
                        if (length <= 0.0f)
                            continue;
                        const vec2 u{toward.x / length, toward.y / length};
                        // The gap between the side's middle and the point reached by going the
                        // same length along d. Within one tile counts as near the axis.
                        const vec2 axis{point.x + d.x * length - m.x, point.y + d.y * length - m.y};
                        const bool inCone = length <= p.distance && u.x * d.x + u.y * d.y >= coneCos;
                        const bool nearAxis = std::sqrt(axis.x * axis.x + axis.y * axis.y) <= size;
                        if (!inCone && !nearAxis)
                            continue;
                        // The ray runs the full distance along u. A side is marked only when it is
                        // the first solid hit, so sides in shadow stay clean.
                        const tile_collision hit = query.RayCast(point.x, point.y, point.x + u.x * p.distance,
                                                                 point.y + u.y * p.distance);
                        if (hit.is_solid && hit.x == tx && hit.y == ty && hit.side == side)
                            sides = uint8_t(sides | 1 << side);
                    }
                }
            }
        }
    }

    uint32_t changed = 0;
    for (const auto& [tile, sides] : marked)
    {
        std::array<bool, 4> flags{};
        for (int side = kSideTop; side <= kSideRight; ++side)
        {
            // Only sides that are both hit and asked for in p.sides are passed on.
            flags[size_t(side)] = (sides >> side & 1) != 0 && p.sides[size_t(side)];
        }
        if (flags == std::array<bool, 4>{})
            continue;
        changed +=
            SetTileFilthFlagged(scene, tile.first, tile.second, p.value, p.overwrite, p.allowChange, flags);
    }
    return changed;
}
