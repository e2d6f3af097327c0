#include "wire/string_scramble.h"

#include <array>
#include <cstdint>
#include <vector>

namespace
{
constexpr std::array<uint8_t, 16> kTable = {0x4e, 0x91, 0xd2, 0x7a, 0x0b, 0xc3, 0x5f, 0x86,
                                            0xe1, 0xa7, 0x29, 0x4c, 0x6d, 0x08, 0xb3, 0xf5};

uint8_t KeyByte(const std::string& key, uint64_t j)
{
    return static_cast<uint8_t>(key[j % key.size()]);
}

// The permutation as the source bit of each output bit: output bit t is the p-th (p = k mod remaining)
// of the bits not taken yet, in their original order.
//
// Short texts (passwords, score texts) erase each pick from a list of positions; long ones find the p-th
// bit left with a Fenwick tree over the remaining bits, so they do not cost the square of their length.
constexpr uint32_t kErasingLimitBits = 4096;

std::vector<uint32_t> OrderByErasing(uint32_t bits, const std::string& key)
{
    // Positions fit 16 bits here, which halves what each erase moves.
    std::vector<uint16_t> remaining(bits);
    for (uint32_t i = 0; i < bits; ++i)
        remaining[i] = static_cast<uint16_t>(i);
    std::vector<uint32_t> order(bits);
    uint64_t j = 0;
    for (uint32_t t = 0; t < bits; ++t)
    {
        const uint8_t k = KeyByte(key, j);
        const auto pick = remaining.begin() + k % (bits - t);
        order[t] = *pick;
        remaining.erase(pick);
        j += k & 0xFE;
    }
    return order;
}

std::vector<uint32_t> OrderByTree(uint32_t bits, const std::string& key)
{
    std::vector<uint32_t> tree(bits + 1, 0);
    for (uint32_t i = 1; i <= bits; ++i)
    {
        tree[i] += 1;
        const uint32_t parent = i + (i & (~i + 1));
        if (parent <= bits)
            tree[parent] += tree[i];
    }
    uint32_t highBit = 1;
    while (highBit * 2 <= bits)
        highBit *= 2;

    std::vector<uint32_t> order(bits);
    uint64_t j = 0;
    for (uint32_t t = 0; t < bits; ++t)
    {
        const uint8_t k = KeyByte(key, j);
        uint32_t rank = k % (bits - t); // bits before the chosen one among those left
        uint32_t position = 0;
        for (uint32_t step = highBit; step != 0; step >>= 1)
        {
            const uint32_t next = position + step;
            if (next <= bits && tree[next] <= rank)
            {
                position = next;
                rank -= tree[next];
            }
        }
        order[t] = position; // 0-based index of the chosen bit
        for (uint32_t i = position + 1; i <= bits; i += i & (~i + 1))
            tree[i] -= 1;
        j += k & 0xFE;
    }
    return order;
}

std::vector<uint32_t> PermutationOrder(uint32_t bits, const std::string& key)
{
    return bits <= kErasingLimitBits ? OrderByErasing(bits, key) : OrderByTree(bits, key);
}

void XorWithTable(std::string& bytes, const std::string& key)
{
    uint64_t j = 1;
    for (char& byte : bytes)
    {
        const uint8_t k = KeyByte(key, j);
        byte = static_cast<char>(static_cast<uint8_t>(byte) ^ kTable[k & 15]);
        j += k & 0xFE;
    }
}

bool Bit(const std::string& bytes, uint32_t i)
{
    return (static_cast<uint8_t>(bytes[i / 8]) >> (i % 8)) & 1;
}

void SetBit(std::string& bytes, uint32_t i)
{
    bytes[i / 8] = static_cast<char>(static_cast<uint8_t>(bytes[i / 8]) | (1u << (i % 8)));
}

// Texts beyond this would overflow the 32-bit bit counts; nothing the engine scrambles comes near it.
constexpr std::string::size_type kMaxBytes = 0x1FFFFFFF;
} // namespace

std::string EncryptString(const std::string& text, const std::string& key)
{
    if (text.empty() || key.empty() || text.size() > kMaxBytes)
        return "";
    const auto bits = static_cast<uint32_t>(text.size() * 8);
    const std::vector<uint32_t> order = PermutationOrder(bits, key);
    std::string out(text.size(), '\0');
    for (uint32_t t = 0; t < bits; ++t)
    {
        if (Bit(text, order[t]))
            SetBit(out, t);
    }
    XorWithTable(out, key);
    return out;
}

std::string DecryptString(const std::string& text, const std::string& key)
{
    if (text.empty() || key.empty() || text.size() > kMaxBytes)
        return "";
    std::string in = text;
    XorWithTable(in, key);
    const auto bits = static_cast<uint32_t>(in.size() * 8);
    const std::vector<uint32_t> order = PermutationOrder(bits, key);
    std::string out(in.size(), '\0');
    for (uint32_t t = 0; t < bits; ++t)
    {
        if (Bit(in, t))
            SetBit(out, order[t]);
    }
    return out;
}
