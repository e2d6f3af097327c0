#include "world/tiles/tile_info.h"
#include "world/tiles/tile_shapes.h"

#include <gtest/gtest.h>

#include <bit>

namespace
{
TEST(TileShapes, TableHoldsTheShapesWithTheirExactAngles)
{
    struct Row
    {
        int32_t angle;
        uint32_t half;
        uint32_t exactBits;
        float corners[8];
    };
    // Exact angles as bit patterns: a float computed from the corners would differ in the last bits.
    const Row rows[kTileShapeCount] = {
        {0, 0, 0x00000000u, {0, 0, 1, 0, 1, 1, 0, 1}},
        {26, 0, 0x41D3D1A3u, {0, 0, 1, 0.5f, 1, 1, 0, 1}},
        {26, 1, 0x41D3D1A3u, {0, 0.5f, 1, 1, 1, 1, 0, 1}},
        {116, 0, 0x42E8F469u, {0, 0, 1, 0, 0.5f, 1, 0, 1}},
        {116, 1, 0x42E8F469u, {0, 0, 0.5f, 0, 0, 1, 0, 1}},
        {-154, 0, 0xC31985CCu, {0, 0, 1, 0, 1, 1, 0, 0.5f}},
        {-154, 1, 0xC31985CCu, {0, 0, 1, 0, 1, 0.5f, 0, 0}},
        {-64, 0, 0xC27E172Eu, {0.5f, 0, 1, 0, 1, 1, 0, 1}},
        {-64, 1, 0xC27E172Eu, {1, 0, 1, 0, 1, 1, 0.5f, 1}},
        {-26, 0, 0xC1D3D1A3u, {0, 0.5f, 1, 0, 1, 1, 0, 1}},
        {-26, 1, 0xC1D3D1A3u, {0, 1, 1, 0.5f, 1, 1, 0, 1}},
        {-116, 0, 0xC2E8F469u, {0, 0, 1, 0, 1, 1, 0.5f, 1}},
        {-116, 1, 0xC2E8F469u, {0.5f, 0, 1, 0, 1, 1, 1, 1}},
        {154, 0, 0x431985CCu, {0, 0, 1, 0, 1, 0.5f, 0, 1}},
        {154, 1, 0x431985CCu, {0, 0, 1, 0, 1, 0, 0, 0.5f}},
        {64, 0, 0x427E172Eu, {0, 0, 0.5f, 0, 1, 1, 0, 1}},
        {64, 1, 0x427E172Eu, {0, 0, 0, 0, 0.5f, 1, 0, 1}},
        {45, 0, std::bit_cast<uint32_t>(45.0f), {0, 0, 1, 1, 1, 1, 0, 1}},
        {135, 0, std::bit_cast<uint32_t>(135.0f), {0, 0, 1, 0, 1, 0, 0, 1}},
        {-135, 0, std::bit_cast<uint32_t>(-135.0f), {0, 0, 1, 0, 1, 1, 0, 0}},
        {-45, 0, std::bit_cast<uint32_t>(-45.0f), {0, 1, 1, 0, 1, 1, 0, 1}},
    };
    for (int shape = 0; shape < kTileShapeCount; ++shape)
    {
        const TileShape& entry = TileShapeOf(shape);
        EXPECT_EQ(entry.angle, rows[shape].angle) << shape;
        EXPECT_EQ(entry.half, rows[shape].half) << shape;
        EXPECT_EQ(std::bit_cast<uint32_t>(entry.exactAngle), rows[shape].exactBits) << shape;
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_EQ(entry.corners[i / 2][i % 2], rows[shape].corners[i]) << shape << " corner " << i / 2;
        }
    }
}

TEST(TileShapes, UnknownShapeNumbersActAsTheSquare)
{
    for (int shape : {21, 25, 31, -1, 1000})
    {
        EXPECT_EQ(&TileShapeOf(shape), &TileShapeOf(0)) << shape;
    }
    tile_info tile;
    tile.cell.bytes[0] = 0x80 | 29;
    EXPECT_TRUE(tile.is_solid());
    EXPECT_EQ(tile.get_angle(), 0);
    EXPECT_EQ(tile.get_offset(), 0);
}

TEST(TileShapes, CellPackingAndTileInfoAccessors)
{
    const TileCell cell = TileCell::Make(true, 0x2F, 0x1B, 200, 0x37);
    EXPECT_EQ(cell.bytes[0], 0x80 | 0x0F);
    EXPECT_EQ(cell.bytes[11], 0x7B);
    EXPECT_EQ(cell.bytes[12], 200);
    for (int i = 1; i <= 10; ++i)
    {
        EXPECT_EQ(cell.bytes[i], 0) << i;
    }
    EXPECT_EQ(TileCell::Make(false, 2, 0, 0, 0).bytes[0], 2);

    tile_info tile{cell};
    EXPECT_EQ(tile.get_angle(), 64);
    EXPECT_EQ(tile.get_offset(), 0);
    EXPECT_EQ(tile.get_sprite_set(), 0x0B);
    EXPECT_EQ(tile.get_sprite_palette(), 0x07);
    EXPECT_EQ(tile.get_sprite_tile(), 200);
    EXPECT_EQ(tile.get_sprite_data(), 200 << 8 | 0x7B);
    tile.set_sprite_set(0xF4);
    tile.set_sprite_palette(0x12);
    tile.set_sprite_tile(9);
    EXPECT_EQ(tile.cell.bytes[11], 0x24);
    EXPECT_EQ(tile.cell.bytes[12], 9);

    // Edge priority needs the edge bit of all four sides.
    for (uint8_t edges : {0x0F, 0x1F, 0x07, 0x0E, 0xF0})
    {
        tile.cell.bytes[1] = edges;
        EXPECT_EQ(tile.get_edge_priority(), (edges & 15) == 15) << int(edges);
    }
}
} // namespace
