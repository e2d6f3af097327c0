#pragma once

#include "world/tiles/tile_cell.h"
#include "world/tiles/tile_shapes.h"

#include <cstdint>

// The script's view of one tile: a copy of its cell. The shape is looked up by the cell's shape number
// whenever it is asked for, so a value that outlives its scene still answers.
struct tile_info
{
    TileCell cell;
    // Pads to 16 bytes of integers, which the script library returns in registers on x86-64.
    uint8_t padding[3] = {};

    const TileShape& Shape() const { return TileShapeOf(cell.Shape()); }

    bool is_solid() const { return cell.Solid(); }
    int32_t get_angle() const { return Shape().angle; }
    int32_t get_offset() const { return int32_t(Shape().half); }
    uint8_t get_sprite_set() const { return cell.SpriteSet(); }
    uint8_t get_sprite_tile() const { return cell.SpriteTile(); }
    uint8_t get_sprite_palette() const { return cell.SpritePalette(); }
    uint16_t get_sprite_data() const { return cell.SpriteData(); }
    bool get_edge_priority() const { return (cell.bytes[1] & 15) == 15; }
    void set_sprite_set(uint8_t value) { cell.SetSpriteSet(value); }
    void set_sprite_tile(uint8_t value) { cell.SetSpriteTile(value); }
    void set_sprite_palette(uint8_t value) { cell.SetSpritePalette(value); }
};

static_assert(sizeof(tile_info) == 16);
