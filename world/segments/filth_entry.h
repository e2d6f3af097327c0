#pragma once

#include <cstdint>
#include <cstring>

// The filth of one tile: a 16-bit word of four 4-bit side values (top, bottom, left, right from the low
// bits up) and ten bytes of join data. Stored whole in segment blobs.
struct FilthEntry
{
    static constexpr int kBytes = 12;
    uint8_t bytes[kBytes] = {};

    uint16_t Sides() const { return uint16_t(bytes[0] | bytes[1] << 8); }
    uint8_t Side(int side) const { return uint8_t(Sides() >> (4 * side) & 15); }
    bool Empty() const
    {
        static constexpr FilthEntry kEmpty{};
        return *this == kEmpty;
    }
    bool operator==(const FilthEntry& other) const { return std::memcmp(bytes, other.bytes, kBytes) == 0; }
};
