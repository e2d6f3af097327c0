#pragma once

#include <cstdint>

// The outline of one tile shape in tile units (y downwards), its slope angle and whether it is the second
// tile of a two-tile slope.
struct TileShape
{
    float corners[4][2];
    int32_t angle;
    float exactAngle;
    uint32_t half;
};

inline constexpr int kTileShapeCount = 21;

// The corners each side runs between, first end then second (sides numbered as TileSide): top and bottom
// from left to right, left and right from top to bottom.
inline constexpr int kTileSideEnds[4][2] = {{0, 1}, {3, 2}, {0, 3}, {1, 2}};

// The entry of a cell's shape number. Numbers 21 to 31 fit the cell's shape field but name no shape; they
// act as the full square.
const TileShape& TileShapeOf(int shape);
