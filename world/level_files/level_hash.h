#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The level's identity: two words computed from a level file's bytes, the same for the same bytes on
// every load. Score signing uses them as text.
struct LevelHash
{
    uint32_t lo = 0;
    uint32_t hi = 0;
};

LevelHash HashLevelBytes(const uint8_t* data, size_t size);

// The identity as the scripts and the service see it: 8 hexadecimal digits of each word.
std::string LevelIdentityText(const LevelHash& hash);
