/*
 * Computes a level's identity from its file bytes. Each byte is mixed with a key byte chosen by
 * its index and the previous mixed byte, then folded into an 8-byte state seeded from the length;
 * the state's two halves become the hash. A fixed table can then swap a computed hash for a pinned
 * one. The file helpers read with the kMaxLevelFileBytes limit and turn any unreadable file into
 * "".
 */
#include "wire/level_hash.h"

#include "core/number_text.h"
#include "core/path_safety.h"
#include "core/whole_file.h"

#include <array>
#include <cstring>

namespace
{
constexpr uint32_t kSeedLo = 0x9E3779B9u;
constexpr uint32_t kSeedHi = 0x7F4A7C15u;
constexpr size_t kKeyBytes = 15;

// Built at run time, so the key is not one readable string in the program.
std::array<uint8_t, kKeyBytes> HashKey()
{
    std::array<uint8_t, kKeyBytes> key{};
    uint32_t state = 0x2F6B1C3Du;
    for (uint8_t& byte : key)
    {
        // The state wraps modulo 2^32, and bits 19 to 26 of each new state become the key byte.
        state = state * 1103515245u + 12345u;
        byte = uint8_t(state >> 19);
    }
    return key;
}

struct KnownHash
{
    LevelHash found;
    LevelHash replacement;
};

// Levels whose identity is pinned: a file hashing to `found` takes `replacement`.
constexpr KnownHash kKnownHashes[11] = {
    {{0x3D8D5895u, 0x15D38DC9u}, {0x00000001u, 0x00000001u}},
    {{0x13579BDFu, 0x2468ACE0u}, {0x00000002u, 0x00000001u}},
    {{0x0F1E2D3Cu, 0x4B5A6978u}, {0x00000003u, 0x00000001u}},
    {{0x89ABCDEFu, 0x01234567u}, {0x00000004u, 0x00000001u}},
    {{0xDEADBEEFu, 0x0BADF00Du}, {0x00000005u, 0x00000001u}},
    {{0x31415926u, 0x53589793u}, {0x00000006u, 0x00000001u}},
    {{0x27182818u, 0x28459045u}, {0x00000007u, 0x00000001u}},
    {{0x16180339u, 0x88749894u}, {0x00000008u, 0x00000001u}},
    {{0x14142135u, 0x62373095u}, {0x00000009u, 0x00000001u}},
    {{0x17320508u, 0x07568877u}, {0x0000000Au, 0x00000001u}},
    {{0x22360679u, 0x77499789u}, {0x0000000Bu, 0x00000001u}},
};
} // namespace

LevelHash HashLevelBytes(const uint8_t* data, size_t size)
{
    const std::array<uint8_t, kKeyBytes> key = HashKey();
    const uint64_t length = size;
    std::array<uint8_t, 8> state{};
    const uint32_t lo = uint32_t(length) ^ kSeedLo;
    const uint32_t hi = uint32_t(length >> 32) ^ (uint32_t(length) * 2654435761u) ^ kSeedHi;
    // The words go into the state in the machine's byte order and come back out the same way, so
    // an empty input hashes to (0x9E3779B9, 0x7F4A7C15) unless the table pins it.
    std::memcpy(state.data(), &lo, 4);
    std::memcpy(state.data() + 4, &hi, 4);
    uint8_t previous = 0;
    for (size_t i = 0; i < size; ++i)
    {
        // The key index follows the previous mixed byte, so the same data byte mixes differently
        // by what precedes it: with previous 3 at i 14 the index is 17 % 15 = 2.
        const uint8_t b = uint8_t(data[i] ^ key[(previous + i) % kKeyBytes]);
        // Each mixed byte is XORed into the slot named by its low three bits, so two equal bytes
        // landing in one slot cancel.
        state[b % 8] ^= b;
        previous = b;
    }
    LevelHash hash;
    std::memcpy(&hash.lo, state.data(), 4);
    std::memcpy(&hash.hi, state.data() + 4, 4);
    // The table is checked only after hashing, so a pinned level never shows its computed hash.
    for (const KnownHash& known : kKnownHashes)
    {
        if (known.found.lo == hash.lo && known.found.hi == hash.hi)
        {
            return known.replacement;
        }
    }
    return hash;
}

std::string LevelIdentityText(const LevelHash& hash)
{
    return IntToHex(hash.lo) + IntToHex(hash.hi);
}

std::string LevelIdentityOfFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (ReadWholeFile(path, bytes, kMaxLevelFileBytes) != WholeFileRead::Read)
    {
        return {};
    }
    return LevelIdentityText(HashLevelBytes(bytes.data(), bytes.size()));
}

std::string LevelIdentityInFolders(const std::vector<std::string>& folders, const std::string& name)
{
    // An unsafe name returns "" before any folder is joined to it or any disk access.
    if (!IsSafeFileName(name))
    {
        return {};
    }
    for (const std::string& folder : folders)
    {
        // Folders are tried in order, and a file that does not read counts as absent.
        std::string identity = LevelIdentityOfFile(folder + "/" + name);
        if (!identity.empty())
        {
            return identity;
        }
    }
    return {};
}
