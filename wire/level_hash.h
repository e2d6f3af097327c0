#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Nothing larger is read as a level, a save game or a summary, nor hashed as one.
inline constexpr size_t kMaxLevelFileBytes = size_t(256) << 20;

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

// The identity text of the level file at `path` (its level hash); "" when it cannot be read.
std::string LevelIdentityOfFile(const std::string& path);

// The identity of the level `name` in the first of `folders` that holds it; "" when none does or the name
// is no single safe file name. Reads files only, so it may run on any thread.
std::string LevelIdentityInFolders(const std::vector<std::string>& folders, const std::string& name);
