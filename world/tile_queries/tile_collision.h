#pragma once

#include <cstdint>

// What a tile collision query found. Sweeps fill outside_x (horizontal) or outside_y (vertical); the ray
// cast fills the tile, both outside coordinates and the side it hit.
struct tile_collision
{
    int32_t x = 0;
    int32_t y = 0;
    float outside_x = 0.0f;
    float outside_y = 0.0f;
    // The decisive surface angle in whole degrees.
    int32_t type = 0;
    // Ray cast: the side hit, numbered as TileSide; not seen by the scripts.
    int32_t side = 0;
    int32_t angle = 0;
    bool is_solid = false;
};

static_assert(sizeof(tile_collision) == 32);
