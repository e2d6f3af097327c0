/*
 * Checks the drawing hashes against fixed expected values: HashInt on four triples, the bit layout
 * of PackTileKey, and TileVariant over tile positions and layers.
 */
#include "world/drawing/draw_hashes.h"

#include <gtest/gtest.h>

namespace
{
// Expected values worked out apart from the engine, from the published mix and hash.
TEST(DrawHashes, HashIntKnownValues)
{
    struct Case
    {
        uint32_t a, b, c, hash;
    };
    const Case cases[] = {
        {0, 0, 0, 0xC0A9496Au},
        {1, 2, 3, 0x0F708EE8u},
        {0xFFFFFFFFu, 0, 0xB162AEBAu, 0x66953416u},
        {5, 7, 0xB162AEBAu, 0x4EBDAF2Au},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(HashInt(c.a, c.b, c.c), c.hash) << c.a << ", " << c.b << ", " << c.c;
    }
}

TEST(DrawHashes, PackTileKeyPutsTheSetAboveTwelveBitGroupAndIndex)
{
    // Set 1 goes in the top byte, group 2 in the next 12 bits and index 3 in the low 12 bits,
    // giving 0x01 002 003.
    EXPECT_EQ(PackTileKey(1, 2, 3), 0x01002003u);
    EXPECT_EQ(PackTileKey(255, 0xFFF, 0xFFF), 0xFFFFFFFFu);
    // Group and index keep their low 12 bits only.
    EXPECT_EQ(PackTileKey(7, 0x1234, 0x5678), 0x07234678u);
}

TEST(DrawHashes, TileVariantIsSharedByTheFourTilesOfAPictureAndZeroFarOut)
{
    struct Case
    {
        int32_t x, y;
        uint32_t layer;
        uint32_t variant;
    };
    // (0, 0) and (1, 1) share a value, and so do (-1, -1) and (-2, -2), while (2, 0) differs:
    // positions pair up two by two, negative ones included.
    const Case cases[] = {
        {0, 0, 19, 2579143636u},   {1, 1, 19, 2579143636u},   {2, 0, 19, 3022805915u},
        {-1, -1, 19, 1421589939u}, {-2, -2, 19, 1421589939u}, {10, 3, 7, 1509427099u},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(TileVariant(c.x, c.y, c.layer, 1.0f), c.variant) << c.x << ", " << c.y;
        // A fourth argument of 0.1 gives zero for every row.
        EXPECT_EQ(TileVariant(c.x, c.y, c.layer, 0.1f), 0u);
    }
    // A fourth argument of 0.2 and one of 5.0 must give the same variant.
    EXPECT_EQ(TileVariant(3, 3, 19, 0.2f), TileVariant(3, 3, 19, 5.0f));
}
} // namespace
