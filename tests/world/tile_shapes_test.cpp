#include "world/tiles/tile_info.h"
#include "world/tiles/tile_shapes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>
#include <numbers>
#include <vector>

namespace
{
struct Point
{
    double x, y;
};

Point CornerOf(const TileShape& shape, int corner)
{
    return {shape.corners[corner][0], shape.corners[corner][1]};
}

// The one side of a shape that runs neither along nor across the tile; false for the square.
bool SlopedSide(const TileShape& shape, Point& from, Point& to)
{
    int found = 0;
    for (const auto& ends : kTileSideEnds)
    {
        const Point a = CornerOf(shape, ends[0]);
        const Point b = CornerOf(shape, ends[1]);
        if (a.x != b.x && a.y != b.y)
        {
            from = a;
            to = b;
            ++found;
        }
    }
    return found == 1;
}

// The way the sloped side faces, in the engine's degrees (0 up, clockwise): its normal pointing away from
// the middle of the shape.
double FacingOf(const TileShape& shape, const Point& from, const Point& to)
{
    Point middle{0, 0};
    for (int corner = 0; corner < 4; ++corner)
    {
        middle.x += CornerOf(shape, corner).x / 4;
        middle.y += CornerOf(shape, corner).y / 4;
    }
    double nx = to.y - from.y;
    double ny = from.x - to.x;
    if (nx * ((from.x + to.x) / 2 - middle.x) + ny * ((from.y + to.y) / 2 - middle.y) < 0)
    {
        nx = -nx;
        ny = -ny;
    }
    return std::atan2(nx, -ny) * 180.0 / std::numbers::pi;
}

// Whether the sloped side of `second`, moved one tile over, carries on the line of `first`'s from where
// it ends (or ends where it starts).
bool ContinuesTheSlope(const Point& a0, const Point& a1, const Point& b0, const Point& b1)
{
    const auto onLine = [&](const Point& p)
    { return (a1.x - a0.x) * (p.y - a0.y) - (a1.y - a0.y) * (p.x - a0.x) == 0; };
    const auto same = [](const Point& p, const Point& q) { return p.x == q.x && p.y == q.y; };
    for (const Point step : {Point{1, 0}, Point{-1, 0}, Point{0, 1}, Point{0, -1}})
    {
        const Point c0{b0.x + step.x, b0.y + step.y};
        const Point c1{b1.x + step.x, b1.y + step.y};
        if (onLine(c0) && onLine(c1) && (same(c0, a1) || same(c1, a0)))
        {
            return true;
        }
    }
    return false;
}

TEST(TileShapes, TableHoldsTheShapesWithTheirExactAngles)
{
    // The stored exact angles of the two-tile slopes are the level format's own constants, a little off
    // the true slope: they are pinned here by their bits, and the corners must agree with them to within
    // a tenth of a degree.
    const std::map<int, uint32_t> storedBits = {
        {26, 0x41D3D1A3u}, {64, 0x427E172Eu}, {116, 0x42E8F469u}, {154, 0x431985CCu}};
    std::map<int, std::vector<int>> shapesByAngle;
    for (int number = 0; number < kTileShapeCount; ++number)
    {
        const TileShape& shape = TileShapeOf(number);
        Point from{}, to{};
        if (!SlopedSide(shape, from, to))
        {
            EXPECT_EQ(shape.angle, 0) << "shape " << number << " has no sloped side";
            EXPECT_EQ(shape.exactAngle, 0.0f) << "shape " << number;
            EXPECT_EQ(shape.half, 0u) << "shape " << number;
            continue;
        }
        const double facing = FacingOf(shape, from, to);
        EXPECT_NEAR(shape.exactAngle, facing, 0.1) << "shape " << number << " exact angle";
        EXPECT_EQ(shape.angle, int32_t(std::lround(shape.exactAngle))) << "shape " << number << " angle";
        const auto bits = storedBits.find(std::abs(shape.angle));
        if (bits != storedBits.end())
        {
            EXPECT_EQ(std::bit_cast<uint32_t>(std::fabs(shape.exactAngle)), bits->second)
                << "shape " << number << " exact angle bits";
        }
        else
        {
            EXPECT_EQ(shape.exactAngle, float(shape.angle)) << "shape " << number << " exact angle";
            EXPECT_EQ(shape.half, 0u) << "shape " << number << " is a one-tile slope";
        }
        shapesByAngle[shape.angle].push_back(number);
    }
    // Every two-tile slope: its first tile, then a second tile that carries the same line on.
    for (const auto& [angle, numbers] : shapesByAngle)
    {
        if (storedBits.count(std::abs(angle)) == 0)
        {
            EXPECT_EQ(numbers.size(), 1u) << "angle " << angle;
            continue;
        }
        ASSERT_EQ(numbers.size(), 2u) << "angle " << angle;
        const TileShape& first = TileShapeOf(numbers[0]);
        const TileShape& second = TileShapeOf(numbers[1]);
        EXPECT_EQ(first.half, 0u) << "shape " << numbers[0];
        EXPECT_EQ(second.half, 1u) << "shape " << numbers[1];
        Point a0{}, a1{}, b0{}, b1{};
        SlopedSide(first, a0, a1);
        SlopedSide(second, b0, b1);
        EXPECT_TRUE(ContinuesTheSlope(a0, a1, b0, b1))
            << "shapes " << numbers[0] << " and " << numbers[1] << " do not make one slope";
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
