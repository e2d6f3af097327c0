#include "wire/scramble_keys.h"
#include "wire/string_scramble.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string Bytes(std::initializer_list<int> values)
{
    std::string text;
    for (int value : values)
        text += static_cast<char>(value);
    return text;
}

// Worked out by hand from the algorithm:
// - key {0}: every pick is the first bit left, so the bits keep their order, and each byte is XORed with
//   T[0] = 0x4e (0x41 -> 0x0f).
// - key {3}: picks 3 mod 8, 3 mod 7, ... 3 mod 1 take the bits in the order 3 4 5 6 7 0 2 1, so input bit 0
//   lands on output bit 5, bit 7 on bit 4 and bit 1 on bit 7; then XOR with T[3] = 0x7a.
// - key {1, 2, 4}: k = 1 is odd, so j stays 0 and every pick is 1 mod what is left: bits 1..7 then 0, a
//   rotation (0x01 -> 0x80); the XOR starts at j = 1, key byte 2, T[2] = 0xd2.
// - key {0, 5, 9} on zero bytes: only the XOR shows; j = 1 (k = 5, T[5] = 0xc3), j += 4 -> 5, 5 mod 3 = 2
//   (k = 9, T[9] = 0xa7), j += 8 -> 13, 13 mod 3 = 1 (T[5] again).
struct KnownAnswer
{
    std::string text, key, scrambled;
};
const KnownAnswer kKnownAnswers[] = {
    {"A", Bytes({0}), Bytes({0x0f})},
    {Bytes({0x01}), Bytes({3}), Bytes({0x5a})},
    {Bytes({0x80}), Bytes({3}), Bytes({0x6a})},
    {Bytes({0x02}), Bytes({3}), Bytes({0xfa})},
    {Bytes({0x00}), Bytes({3}), Bytes({0x7a})},
    {Bytes({0x01}), Bytes({1, 2, 4}), Bytes({0x52})},
    {Bytes({0, 0, 0}), Bytes({0, 5, 9}), Bytes({0xc3, 0xa7, 0xc3})},
};

TEST(StringScramble, KnownAnswersBothWays)
{
    for (const KnownAnswer& known : kKnownAnswers)
    {
        EXPECT_EQ(EncryptString(known.text, known.key), known.scrambled);
        EXPECT_EQ(DecryptString(known.scrambled, known.key), known.text);
    }
}

TEST(StringScramble, AOneByteZeroKeyKeepsTheBitOrderAndXorsEveryByteWithTheFirstTableEntry)
{
    const std::string text = "Ravelwick \x01\xff";
    std::string expected = text;
    for (char& c : expected)
        c = static_cast<char>(c ^ 0x4e);
    EXPECT_EQ(EncryptString(text, std::string(1, '\0')), expected);
}

// Key {3} on n bytes: while more than 3 bits are left each pick is the 4th left, so output bit t is input
// bit t + 3; the last three picks take bits 0, 2 and 1. Every byte is then XORed with T[3] = 0x7a. Long
// texts take the other way of picking bits, which must agree.
TEST(StringScramble, ASteadyKeyShiftsTheBitsOfShortAndLongTexts)
{
    for (const size_t bytes : {size_t{1}, size_t{2}, size_t{1000}})
    {
        const size_t bits = bytes * 8;
        const struct
        {
            size_t inputBit, outputBit;
        } cases[] = {{0, bits - 3}, {1, bits - 1}, {2, bits - 2}, {5, 2}, {bits - 1, bits - 4}};
        for (const auto& c : cases)
        {
            std::string text(bytes, '\0');
            text[c.inputBit / 8] = static_cast<char>(1 << (c.inputBit % 8));
            std::string expected(bytes, '\x7a');
            expected[c.outputBit / 8] = static_cast<char>(0x7a ^ (1 << (c.outputBit % 8)));
            EXPECT_EQ(EncryptString(text, Bytes({3})), expected) << bytes << " bytes, bit " << c.inputBit;
            EXPECT_EQ(DecryptString(expected, Bytes({3})), text) << bytes << " bytes, bit " << c.inputBit;
        }
    }
}

// Vectors of the engine's own keys on longer texts, from a plain list-removal rendering of the same steps:
// they pin that the fast bit picking takes the same bits.
TEST(StringScramble, TheEnginesKeysOnLongerTexts)
{
    EXPECT_EQ(EncryptString(std::string("hunter2") + kPasswordPad, kPasswordKey),
              Bytes({0xb2, 0xa6, 0xc3, 0x20, 0xf7, 0x9e, 0x3d, 0xb6, 0xdf, 0x2b, 0x7e, 0x4d,
                     0x85, 0xd3, 0xe2, 0x19, 0x41, 0x03, 0xc9, 0xe0, 0xac, 0x77, 0xde}));
    EXPECT_EQ(
        EncryptString(std::string(kLoginTextPrefix) + "0" + kLoginTextSeparator + "guest", kBackendLoginKey),
        Bytes({0xf9, 0xef, 0x93, 0xfe, 0xa5, 0x92, 0xce, 0x61, 0xe8, 0xe4, 0x2b, 0x82, 0x8e, 0xe5, 0x81,
               0x1e, 0x28, 0x17, 0x86, 0xcc, 0xc7, 0x95, 0xca, 0xf7, 0x70, 0xb0, 0xc5, 0xfa, 0xc5, 0x3a}));
}

TEST(StringScramble, RoundTripsKeepTheLength)
{
    const std::string texts[] = {
        "x",
        std::string("\0\0\0", 3),
        std::string("a\0b\xff", 4),
        std::string(300, '\xa5'),
        "mixed text 123",
        std::string(2000, 'q') + std::string(7, '\0'),
    };
    const std::string keys[] = {
        "k",
        Bytes({2, 4, 6, 8, 254}), // every byte even
        Bytes({1, 3, 5, 255}),    // every byte odd
        std::string("\0z", 2),
        kScoreSalt,
        kLoginDataKey,
    };
    for (const std::string& text : texts)
    {
        for (const std::string& key : keys)
        {
            const std::string scrambled = EncryptString(text, key);
            EXPECT_EQ(scrambled.size(), text.size());
            EXPECT_EQ(DecryptString(scrambled, key), text) << text.size() << " " << key;
        }
    }
}

TEST(StringScramble, EmptyTextOrKeyGivesNothing)
{
    EXPECT_EQ(EncryptString("", "key"), "");
    EXPECT_EQ(EncryptString("text", ""), "");
    EXPECT_EQ(DecryptString("", "key"), "");
    EXPECT_EQ(DecryptString("text", ""), "");
}
} // namespace
