#pragma once

#include <cstdint>

// Jenkins' 96-bit mix of (a, b, c), then Wang's 32-bit integer hash of the mixed c: cheap, stable
// per-position randomness for sprite variants, prop animation phases and stars.
uint32_t HashInt(uint32_t a, uint32_t b, uint32_t c);

// Prop sprite key of (prop set, prop group, prop index): the set above two 12-bit fields.
constexpr uint32_t PackTileKey(uint32_t a, uint32_t b, uint32_t c)
{
    return ((b & 0xFFF) | a << 12) << 12 | (c & 0xFFF);
}

// Sprite variant of tile (x, y) on a layer. Both coordinates enter halved, so the four tiles that share
// one 2 x 2-tile sprite picture also share its variant. Far out (zoom below 0.2) every tile shows 0.
uint32_t TileVariant(int32_t x, int32_t y, uint32_t layer, float zoom);
