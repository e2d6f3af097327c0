/*
 * A script-side copy of one tile's filth entry with a getter per side. The assert keeps its size
 * at 12 bytes.
 */
#pragma once

#include "world/segments/filth_entry.h"
#include "world/tiles/tile_cell.h"

#include <cstdint>

// The script's copy of one tile's filth entry.
struct tile_filth
{
    FilthEntry entry;

    uint8_t get_top() const { return entry.Side(kSideTop); }
    uint8_t get_bottom() const { return entry.Side(kSideBottom); }
    uint8_t get_left() const { return entry.Side(kSideLeft); }
    uint8_t get_right() const { return entry.Side(kSideRight); }
};

static_assert(sizeof(tile_filth) == 12);
