/*
 * Holds the fixed table of tile shapes and looks an entry up by shape number. Each entry gives the
 * four corners in tile units, the whole-degree angle, the exact float angle and whether it is the
 * second tile of a two-tile slope. Shape numbers outside the table fall back to entry 0, the full
 * square.
 */
#include "world/tiles/tile_shapes.h"

#include <bit>

namespace
{
// The exact slope angles are stored constants rather than atan of the corners, so that every build agrees
// to the last bit with the levels made before.
constexpr float kSlope26 = std::bit_cast<float>(0x41D3D1A3u);
constexpr float kSlope64 = std::bit_cast<float>(0x427E172Eu);
constexpr float kSlope116 = std::bit_cast<float>(0x42E8F469u);
constexpr float kSlope154 = std::bit_cast<float>(0x431985CCu);

// Index is the shape number a cell stores, so reordering entries changes which shape every
// existing cell names. Half-tile slopes come in pairs, first tile then second with half set to 1.
// The last four are the 45-degree shapes, whose exact angle equals the whole one.
constexpr TileShape kShapes[kTileShapeCount] = {
    {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 0, 0.0f, 0},
    {{{0, 0}, {1, 0.5f}, {1, 1}, {0, 1}}, 26, kSlope26, 0},
    {{{0, 0.5f}, {1, 1}, {1, 1}, {0, 1}}, 26, kSlope26, 1},
    {{{0, 0}, {1, 0}, {0.5f, 1}, {0, 1}}, 116, kSlope116, 0},
    {{{0, 0}, {0.5f, 0}, {0, 1}, {0, 1}}, 116, kSlope116, 1},
    {{{0, 0}, {1, 0}, {1, 1}, {0, 0.5f}}, -154, -kSlope154, 0},
    {{{0, 0}, {1, 0}, {1, 0.5f}, {0, 0}}, -154, -kSlope154, 1},
    {{{0.5f, 0}, {1, 0}, {1, 1}, {0, 1}}, -64, -kSlope64, 0},
    {{{1, 0}, {1, 0}, {1, 1}, {0.5f, 1}}, -64, -kSlope64, 1},
    {{{0, 0.5f}, {1, 0}, {1, 1}, {0, 1}}, -26, -kSlope26, 0},
    {{{0, 1}, {1, 0.5f}, {1, 1}, {0, 1}}, -26, -kSlope26, 1},
    {{{0, 0}, {1, 0}, {1, 1}, {0.5f, 1}}, -116, -kSlope116, 0},
    {{{0.5f, 0}, {1, 0}, {1, 1}, {1, 1}}, -116, -kSlope116, 1},
    {{{0, 0}, {1, 0}, {1, 0.5f}, {0, 1}}, 154, kSlope154, 0},
    {{{0, 0}, {1, 0}, {1, 0}, {0, 0.5f}}, 154, kSlope154, 1},
    {{{0, 0}, {0.5f, 0}, {1, 1}, {0, 1}}, 64, kSlope64, 0},
    {{{0, 0}, {0, 0}, {0.5f, 1}, {0, 1}}, 64, kSlope64, 1},
    {{{0, 0}, {1, 1}, {1, 1}, {0, 1}}, 45, 45.0f, 0},
    {{{0, 0}, {1, 0}, {1, 0}, {0, 1}}, 135, 135.0f, 0},
    {{{0, 0}, {1, 0}, {1, 1}, {0, 0}}, -135, -135.0f, 0},
    {{{0, 1}, {1, 0}, {1, 1}, {0, 1}}, -45, -45.0f, 0},
};
} // namespace

const TileShape& TileShapeOf(int shape)
{
    // A number such as 25 or -1 fails the range check and yields entry 0, the square with angle 0.
    return kShapes[shape >= 0 && shape < kTileShapeCount ? shape : 0];
}
