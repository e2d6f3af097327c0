#pragma once

#include <cstdint>
#include <cstring>

// The filth of one tile: a 16-bit word of four 4-bit side values (top, bottom, left, right from the low
// bits up) and ten bytes of join data. Stored whole in segment blobs.
//
// The join bytes follow the tile cell's own join bytes (2 to 10), so the two read alike and any level file
// keeps meaning the same:
//   byte 2: bit 2 side + end is set when the side's filth continues past that end into a neighbour's filth
//           of the same value (ends numbered as the tile's: top and bottom left then right, left and right
//           upper then lower);
//   bytes 3-10: the signed bend toward that neighbour, side s end e at byte 3 + 2 s + e, in the tile
//           cell's units and signs;
//   byte 11: unused, kept 0.
// A set bit means joined rather than open, so an entry without join data, as every level file from before
// the joins held, caps every end.
struct FilthEntry
{
    static constexpr int kBytes = 12;
    uint8_t bytes[kBytes] = {};

    uint16_t Sides() const { return uint16_t(bytes[0] | bytes[1] << 8); }
    uint8_t Side(int side) const { return uint8_t(Sides() >> (4 * side) & 15); }
    void SetSides(uint16_t sides)
    {
        bytes[0] = uint8_t(sides);
        bytes[1] = uint8_t(sides >> 8);
    }
    void SetSide(int side, uint8_t value)
    {
        const int shift = 4 * side;
        SetSides(uint16_t((Sides() & ~(15 << shift)) | (value & 15) << shift));
    }

    bool Joined(int side, int end) const { return (bytes[2] >> (2 * side + end) & 1) != 0; }
    int8_t Bend(int side, int end) const { return int8_t(bytes[3 + 2 * side + end]); }
    void SetJoin(int side, int end, bool joined, int bend)
    {
        const int bit = 1 << (2 * side + end);
        bytes[2] = uint8_t(joined ? bytes[2] | bit : bytes[2] & ~bit);
        bytes[3 + 2 * side + end] = uint8_t(int8_t(joined ? bend : 0));
    }

    bool Empty() const
    {
        static constexpr FilthEntry kEmpty{};
        return *this == kEmpty;
    }
    bool operator==(const FilthEntry& other) const { return std::memcmp(bytes, other.bytes, kBytes) == 0; }
};
