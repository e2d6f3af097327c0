#pragma once

#include <cstdint>

// Units of the level grid: a tile is 48 world units, a segment 16 x 16 tiles, a block 16 x 16 segments.
inline constexpr int32_t kTileSize = 48;
inline constexpr int32_t kSegmentTiles = 16;
inline constexpr int32_t kSegmentWorldSize = kTileSize * kSegmentTiles;
inline constexpr int32_t kBlockSegments = 16;
inline constexpr int32_t kBlockSlots = kBlockSegments * kBlockSegments;
inline constexpr int32_t kBlockWorldSize = kSegmentWorldSize * kBlockSegments;

// Division rounding toward minus infinity, so -1 lies in cell -1 and not in cell 0.
constexpr int32_t FloorDiv(int32_t value, int32_t divisor)
{
    const int32_t quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

// The non-negative remainder: a position inside its cell.
constexpr int32_t PositiveMod(int32_t value, int32_t divisor)
{
    return ((value % divisor) + divisor) % divisor;
}

// A world coordinate truncated toward zero. Scripts can hand over anything a float holds: NaN becomes 0
// and values beyond the grid are clamped, so no conversion ever leaves the integer range.
int32_t TruncateWorld(float value);

// Segments keep what moves past their edge by a little before handing it on, so that something on a
// border does not change segments every frame.
inline constexpr int32_t kSegmentMargin = 16;

// Whether (x, y) lies in the square of cell (cellX, cellY), `size` units wide, grown by `margin` on every
// side, edges included.
inline bool InsideSquare(float x, float y, int32_t cellX, int32_t cellY, int32_t size, int32_t margin)
{
    const float left = float(cellX) * float(size) - float(margin);
    const float top = float(cellY) * float(size) - float(margin);
    const float right = float(cellX + 1) * float(size) + float(margin);
    const float bottom = float(cellY + 1) * float(size) + float(margin);
    return x >= left && x <= right && y >= top && y <= bottom;
}

// Slot of segment (x, y) in a ring of n x n slots: each coordinate wraps into 0 .. n - 1.
constexpr int32_t RingSlotOf(int32_t x, int32_t y, int32_t n)
{
    return PositiveMod(y, n) * n + PositiveMod(x, n);
}

// Key of a block in the store's maps: the block coordinates as 16-bit words.
constexpr uint32_t BlockKey(int32_t blockX, int32_t blockY)
{
    return uint32_t(uint16_t(blockX)) << 16 | uint16_t(blockY);
}

// The block coordinates a BlockKey was made from.
struct BlockCoordinates
{
    int32_t x, y;
};
constexpr BlockCoordinates BlockOfKey(uint32_t key)
{
    return {int16_t(key >> 16), int16_t(key & 0xFFFF)};
}

// Slot of a segment in a block's 16 x 16 table, row by row.
constexpr int32_t BlockSlotOf(int32_t segmentX, int32_t segmentY)
{
    return PositiveMod(segmentY, kBlockSegments) * kBlockSegments + PositiveMod(segmentX, kBlockSegments);
}
