/*
 * Integer mixing for position-seeded randomness: HashInt scrambles three words, and TileVariant
 * feeds it a tile's coordinates and layer.
 */
#include "world/drawing/draw_hashes.h"

#include "world/drawing/drawing_constants.h"

uint32_t HashInt(uint32_t a, uint32_t b, uint32_t c)
{
    a -= b;
    a -= c;
    a ^= c >> 13;
    b -= c;
    b -= a;
    b ^= a << 8;
    c -= a;
    c -= b;
    c ^= b >> 13;
    a -= b;
    a -= c;
    a ^= c >> 12;
    b -= c;
    b -= a;
    b ^= a << 16;
    c -= a;
    c -= b;
    c ^= b >> 5;
    a -= b;
    a -= c;
    a ^= c >> 3;
    b -= c;
    b -= a;
    b ^= a << 10;
    c -= a;
    c -= b;
    c ^= b >> 15;

    c = (c ^ 61) ^ (c >> 16);
    c = c * 9;
    c = c ^ (c >> 4);
    c = c * 0x27D4EB2Du;
    c = c ^ (c >> 15);
    return c;
}

uint32_t TileVariant(int32_t x, int32_t y, uint32_t layer, float zoom)
{
    // The negated test also returns 0 when the zoom is NaN.
    if (!(zoom >= kNearZoom))
    {
        return 0;
    }
    const uint32_t a = (uint32_t(x) ^ 0x5BD6B316u) >> 1;
    const uint32_t b = (uint32_t(y) >> 1) ^ 0xDC1ED695u;
    const uint32_t c = layer ^ 0xA292E2AFu;
    // The halved coordinates are added again on top of the hash, wrapping modulo 2^32.
    return HashInt(a, b, c) + a + (b >> 1);
}
