#pragma once

#include <cstdint>
#include <cstring>

// Sides of a tile, in the order every table and loop of the tile code uses.
enum TileSide : int
{
    kSideTop = 0,
    kSideBottom = 1,
    kSideLeft = 2,
    kSideRight = 3,
};

// The main tile layer: collision, filth and the level counters look at it alone.
inline constexpr uint32_t kMainLayer = 19;

// One tile as segments store it: 13 bytes, written whole into segment blobs.
//   byte 0: shape (bits 0-4), solid (bit 7)
//   byte 1: edge bit of each side (bits 0-3), collision bit of each side (bits 4-7)
//   byte 2: the two end bits of each side (bits 2 side, 2 side + 1)
//   bytes 3-10: the signed bends of each side's two ends
//   byte 11: sprite set (bits 0-3), palette (bits 4-7); byte 12: sprite tile
struct TileCell
{
    static constexpr int kBytes = 13;
    uint8_t bytes[kBytes] = {};

    bool Solid() const { return (bytes[0] & 0x80) != 0; }
    uint8_t Shape() const { return bytes[0] & 31; }
    uint8_t SpriteSet() const { return bytes[11] & 15; }
    uint8_t SpritePalette() const { return bytes[11] >> 4; }
    uint8_t SpriteTile() const { return bytes[12]; }
    uint16_t SpriteData() const { return uint16_t(bytes[11] | bytes[12] << 8); }

    bool EdgeBit(int side) const { return (bytes[1] >> side & 1) != 0; }
    bool CollisionBit(int side) const { return (bytes[1] >> (side + 4) & 1) != 0; }
    int8_t Bend(int side, int end) const { return int8_t(bytes[3 + 2 * side + end]); }
    // Whether the side's edge is left open at that end (first end 0, second 1).
    bool EndBit(int side, int end) const { return (bytes[2] >> (2 * side + end) & 1) != 0; }

    void SetSideBits(int side, bool edge, bool collision)
    {
        bytes[1] = uint8_t(bytes[1] & ~(1 << side | 1 << (side + 4)));
        bytes[1] = uint8_t(bytes[1] | (edge ? 1 : 0) << side | (collision ? 1 : 0) << (side + 4));
    }
    void SetEnd(int side, int end, bool bit, int bend)
    {
        const int mask = 1 << (2 * side + end);
        bytes[2] = uint8_t(bit ? bytes[2] | mask : bytes[2] & ~mask);
        bytes[3 + 2 * side + end] = uint8_t(int8_t(bend));
    }
    void ClearEndBits(int side) { bytes[2] = uint8_t(bytes[2] & ~(3 << (2 * side))); }
    void SetSpriteSet(uint8_t value) { bytes[11] = uint8_t((bytes[11] & 0xF0) | (value & 15)); }
    void SetSpritePalette(uint8_t value) { bytes[11] = uint8_t((bytes[11] & 0x0F) | value << 4); }
    void SetSpriteTile(uint8_t value) { bytes[12] = value; }

    bool Empty() const
    {
        static constexpr TileCell kEmpty{};
        return *this == kEmpty;
    }
    bool operator==(const TileCell& other) const { return std::memcmp(bytes, other.bytes, kBytes) == 0; }

    // solid << 7 | shape, the sprite bytes, every edge byte 0.
    static TileCell Make(bool solid, int shape, uint8_t spriteSet, uint8_t spriteTile, uint8_t palette)
    {
        TileCell cell;
        cell.bytes[0] = uint8_t((solid ? 0x80 : 0) | (shape & 31));
        cell.bytes[11] = uint8_t((spriteSet & 15) | (palette & 15) << 4);
        cell.bytes[12] = spriteTile;
        return cell;
    }
};

// Tiles whose sprite soils their own sides: they carry no drawn edge and count as filth blocks.
inline bool IsFilthBlockTile(uint8_t spriteSet, uint8_t spriteTile)
{
    return (spriteSet == 1 && spriteTile == 21) || (spriteSet == 2 && spriteTile == 13) ||
           (spriteSet == 3 && spriteTile == 6) || (spriteSet == 4 && spriteTile == 9) ||
           (spriteSet == 5 && spriteTile == 2);
}
