/*
 * Scrambles a byte string under a key so that it can be restored. EncryptString moves the text's
 * bits into an order driven by the key, packs them back into bytes, and XORs each byte with a
 * table entry that the key picks. DecryptString undoes the XOR and then restores the bit order.
 * Both walk the key in a way that depends only on the key and the length, so the output keeps the
 * input's length. An empty text or an empty key gives an empty result.
 */
#include "service/scrambling.h"

#include <cstdint>
#include <vector>

namespace
{
constexpr uint8_t kTable[16] = {0x4e, 0x91, 0xd2, 0x7a, 0x0b, 0xc3, 0x5f, 0x86,
                                0xe1, 0xa7, 0x29, 0x4c, 0x6d, 0x08, 0xb3, 0xf5};

uint8_t KeyByte(const std::string& key, size_t j)
{
    return static_cast<uint8_t>(key[j % key.size()]);
}

void XorWithTable(std::string& bytes, const std::string& key)
{
    size_t j = 1;
    for (char& c : bytes)
    {
        const uint8_t k = KeyByte(key, j);
        c = static_cast<char>(static_cast<uint8_t>(c) ^ kTable[k & 15]);
        // The key index moves by an even step, which is zero for key bytes 0 and 1. The step never
        // depends on the data, so applying this function twice restores the bytes.
        j += k & 0xFE;
    }
}

std::vector<uint8_t> Unpack(const std::string& bytes)
{
    std::vector<uint8_t> bits(bytes.size() * 8);
    for (size_t i = 0; i < bits.size(); ++i)
        bits[i] = (static_cast<uint8_t>(bytes[i / 8]) >> (i % 8)) & 1;
    return bits;
}

std::string Pack(const std::vector<uint8_t>& bits)
{
    std::string bytes(bits.size() / 8, '\0');
    for (size_t i = 0; i < bits.size(); ++i)
        bytes[i / 8] = static_cast<char>(static_cast<uint8_t>(bytes[i / 8]) | (bits[i] << (i % 8)));
    return bytes;
}

std::vector<size_t> Positions(size_t bitCount, const std::string& key)
{
    std::vector<size_t> positions(bitCount);
    size_t j = 0;
    for (size_t t = 0; t < bitCount; ++t)
    {
        const uint8_t k = KeyByte(key, j);
        // Each position indexes the bits still left, so it stays below bitCount - t, and the last
        // position is always 0.
        positions[t] = k % (bitCount - t);
        j += k & 0xFE;
    }
    return positions;
}
} // namespace

std::string EncryptString(const std::string& text, const std::string& key)
{
    if (text.empty() || key.empty())
        return "";
    std::vector<uint8_t> bits = Unpack(text);
    const std::vector<size_t> positions = Positions(bits.size(), key);
    std::vector<uint8_t> out;
    out.reserve(bits.size());
    for (size_t p : positions)
    {
        out.push_back(bits[p]);
        bits.erase(bits.begin() + static_cast<std::ptrdiff_t>(p));
    }
    std::string bytes = Pack(out);
    XorWithTable(bytes, key);
    return bytes;
}

std::string DecryptString(const std::string& text, const std::string& key)
{
    if (text.empty() || key.empty())
        return "";
    std::string bytes = text;
    XorWithTable(bytes, key);
    const std::vector<uint8_t> bits = Unpack(bytes);
    const std::vector<size_t> positions = Positions(bits.size(), key);
    std::vector<uint8_t> out;
    out.reserve(bits.size());
    // Inserting in reverse order undoes the removals. For bits [a, b, c] taken at positions [2, 0,
    // 0] as [c, a, b], b goes in at 0, then a at 0, then c at 2.
    for (size_t t = bits.size(); t-- > 0;)
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(positions[t]), bits[t]);
    return Pack(out);
}

std::string encrypt_password(const std::string& password)
{
    return EncryptString(password + kPasswordPad, kPasswordKey);
}
