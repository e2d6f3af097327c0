#pragma once

#include "world/tile_queries/tile_collision.h"
#include "world/tiles/tile_cell.h"

#include <cstdint>

class SegmentManager;

// What one line probe found: the surface coordinate across the probe and the surface angle in degrees.
struct ProbeHit
{
    bool hit = false;
    float angle = 0.0f;
    float position = 0.0f;
};

// Collision queries against the solid tiles of the main layer. Only a tile side whose collision bit is set
// takes part; its surface is the matching side of the tile's shape scaled to the 48-unit tile. Without a
// segment grid every query misses.
class TileQuery
{
public:
    static constexpr int32_t kTileSize = 48;

    TileQuery(SegmentManager* segments, float bulge) : segments_(segments), bulge_(bulge) {}

    // Sweeps of the box with corners (x1, y1) and (x2, y2) toward one side.
    tile_collision CollisionRight(float x1, float y1, float x2, float y2) const;
    tile_collision CollisionLeft(float x1, float y1, float x2, float y2) const;
    tile_collision CollisionGround(float x1, float y1, float x2, float y2) const;
    tile_collision CollisionRoof(float x1, float y1, float x2, float y2) const;
    // The first front-facing tile surface on the segment from (x1, y1) to (x2, y2).
    tile_collision RayCast(float x1, float y1, float x2, float y2) const;

    // Line probes: a walk from the tile of `near` to the tile of `far` at the fixed coordinate, ending at
    // the first tile whose surface lies between the bounds.
    ProbeHit ProbeRight(float near, float far, float y) const;
    ProbeHit ProbeLeft(float near, float far, float y) const;
    ProbeHit ProbeRoof(float near, float far, float x) const;
    ProbeHit ProbeGround(float near, float far, float x) const;

    // World coordinate to tile: truncated, then divided rounding toward minus infinity.
    static int32_t TileOf(float world);

private:
    TileCell Cell(int32_t x, int32_t y) const;
    // The tile range of the resident segments; false when nothing is resident.
    bool ResidentTiles(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) const;
    // One probe: a walk over the tiles `from` to `to` (either direction) along a row or a column.
    ProbeHit Probe(int direction, float near, float far, float fixed) const;
    tile_collision SweepHorizontal(float x1, float y1, float x2, float y2, bool right) const;
    tile_collision SweepVertical(float x1, float y1, float x2, float y2, bool ground) const;

    SegmentManager* segments_;
    float bulge_;
};
