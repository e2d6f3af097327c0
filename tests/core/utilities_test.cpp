/*
 * Table tests for the text and number helpers: hex parsing and formatting, decimal and float
 * parsing, RandomFloat's range and its scaling of the seeded generator, and UTF-8 decoding. For
 * UTF-8 decoding the tests check both the code point and how far the pointer moved.
 */
#include "core/number_text.h"
#include "core/random.h"
#include "core/utilities.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <vector>

namespace
{
TEST(HexToInt, ReadsTheLastEightCharactersAsHexDigits)
{
    struct Case
    {
        const char* text;
        uint32_t value;
    };
    // Any character that is not a hex digit counts as digit 0 rather than stopping the read. So
    // "1g" gives 0x10, "-1" gives 0x01, and "0x1F" gives 0x001F = 31. Only the last eight
    // characters count, so "123456789" loses its leading 1.
    const Case cases[] = {
        {"ff", 255},
        {"FF", 255},
        {"0x1F", 31},
        {"", 0},
        {"zz", 0},
        {"123456789", 0x23456789},
        {"ffffffff", 0xFFFFFFFF},
        {"DeadBeef", 0xDEADBEEF},
        {"1g", 0x10},
        {"-1", 0x01},
        {"00000000000000ab", 0xAB},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(HexToInt(c.text), c.value) << c.text;
    }
}

TEST(IntToHex, AlwaysEightLowercaseDigits)
{
    struct Case
    {
        uint32_t value;
        const char* text;
    };
    const Case cases[] = {{0, "00000000"},
                          {255, "000000ff"},
                          {4294967295u, "ffffffff"},
                          {0xDEADBEEF, "deadbeef"},
                          {16, "00000010"}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(IntToHex(c.value), c.text) << c.value;
        EXPECT_EQ(HexToInt(IntToHex(c.value)), c.value);
    }
}

TEST(StringToInt, ReadsLeadingWhiteSpaceSignAndDigits)
{
    struct Case
    {
        const char* text;
        int value;
    };
    // Reading skips leading white space, takes one optional sign, and stops at the first
    // non-digit. "0x10" gives the 0, and a sign followed by a space gives 0. Values beyond int
    // saturate to INT_MAX or INT_MIN instead of wrapping.
    const Case cases[] = {
        {" ", 0},
        {"", 0},
        {"-42abc", -42},
        {"  +17", 17},
        {"abc", 0},
        {"12.9", 12},
        {"\t\n 5", 5},
        {"0x10", 0},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"2147483647", INT_MAX},
        {"- 3", 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(StringToInt(c.text), c.value) << c.text;
    }
}

TEST(StringToFloat, ReadsANumberFromTheStart)
{
    struct Case
    {
        const char* text;
        float value;
    };
    const Case cases[] = {
        {"abc", 0.0f}, {"2.5e1", 25.0f}, {"  -3.5xyz", -3.5f}, {"", 0.0f},
        {".5", 0.5f},  {"7", 7.0f},      {"1e-2", 0.01f},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(StringToFloat(c.text), c.value) << c.text;
    }
}

TEST(StringToFloat, IgnoresTheProcessLocale)
{
    // The locale name is copied into a std::string because the pointer setlocale returns may be
    // overwritten by the next setlocale call.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // A locale with a decimal comma, where one is installed; the C locale otherwise shows nothing new.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_FLOAT_EQ(StringToFloat("2.5"), 2.5f);
    // Restores the saved locale so later tests parse under the same settings. If de_DE was not
    // installed, the earlier call left the locale unchanged.
    std::setlocale(LC_NUMERIC, previous.c_str());
}

TEST(IntToString, WritesDecimal)
{
    EXPECT_EQ(IntToString(0), "0");
    EXPECT_EQ(IntToString(-7), "-7");
    EXPECT_EQ(IntToString(INT_MIN), "-2147483648");
}

TEST(RandomFloat, StaysBelowItsMaximum)
{
    qoSrand(1);
    float lowest = 1.0f;
    float highest = 0.0f;
    // A hundred thousand draws must all fall in [0, 10). The lowest and highest must also come
    // within 0.01 of each end, so the whole range is reached.
    for (int i = 0; i < 100000; ++i)
    {
        const float value = RandomFloat(10.0f);
        ASSERT_GE(value, 0.0f);
        ASSERT_LT(value, 10.0f);
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    EXPECT_LT(lowest, 0.01f);
    EXPECT_GT(highest, 9.99f);
    // The first value after seeding 1: the generator's 41 scaled by 1/32768.
    qoSrand(1);
    EXPECT_FLOAT_EQ(RandomFloat(32768.0f), 41.0f);
}

TEST(DecodeUtf8CodePoint, DecodesOneCodePointAndTellsHowFarItMoved)
{
    struct Case
    {
        std::vector<unsigned char> bytes;
        int value;
        int advanced;
    };
    // The advance follows the lead byte's length even when a bad byte or the terminator sits
    // inside the sequence; such sequences give 0. The -128 and -1 results are the bytes 0x80 and
    // 0xFF read as signed chars.
    const Case cases[] = {
        {{'A', 'B'}, 'A', 1},
        {{0xE2, 0x82, 0xAC, 0}, 0x20AC, 3},
        {{0xC3, 0x28, 0}, 0, 2}, // a bad continuation byte is read and gives 0
        {{0x80, 0}, -128, 1},    // a stray continuation byte
        {{0xFF, 0}, -1, 1},      // no lead byte at all
        {{0xC3, 0xA9, 0}, 0xE9, 2},
        {{0xF0, 0x9F, 0x98, 0x80, 0}, 0x1F600, 4},
        {{0xE2, 0x82, 0}, 0, 3}, // cut short by the end of the text
        {{0}, 0, 1},
        {{0xC0, 0x80, 0}, 0, 2},                    // overlong zero, not rejected
        {{0xF7, 0xBF, 0xBF, 0xBF, 0}, 0x1FFFFF, 4}, // above the Unicode range, not rejected
    };
    for (const Case& c : cases)
    {
        const unsigned char* p = c.bytes.data();
        EXPECT_EQ(DecodeUtf8CodePoint(p), c.value) << int{c.bytes[0]};
        EXPECT_EQ(p - c.bytes.data(), c.advanced) << int{c.bytes[0]};
    }
    // The char overload moves its pointer the same way: past the three bytes of the euro sign,
    // onto the '!'.
    const char* text = "\xE2\x82\xAC!";
    EXPECT_EQ(DecodeUtf8CodePoint(text), 0x20AC);
    EXPECT_EQ(*text, '!');
}
} // namespace
