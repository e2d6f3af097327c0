/*
 * Converts between numbers and text without ever failing. The decimal and float readers take only
 * a leading number from the text. The hexadecimal pair works on a fixed width of eight digits.
 */
#include "core/number_text.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <locale>
#include <sstream>

int StringToInt(const std::string& text)
{
    // strtol stops where atoi would, but reports overflow instead of leaving it undefined.
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // On overflow strtol returns LONG_MAX or LONG_MIN, and these tests then clamp that to the int
    // range where long is wider than int.
    if (value > INT_MAX)
    {
        return INT_MAX;
    }
    if (value < INT_MIN)
    {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

float StringToFloat(const std::string& text)
{
    std::istringstream in(text);
    // The classic locale keeps '.' as the decimal point whatever the global locale is.
    in.imbue(std::locale::classic());
    float value = 0.0f;
    in >> value;
    return value;
}

uint32_t HexToInt(const std::string& text)
{
    uint32_t value = 0;
    // Only eight hex digits fit in 32 bits, so only the last eight characters are read:
    // "123456789" reads "23456789" and gives 0x23456789.
    const size_t start = text.size() > 8 ? text.size() - 8 : 0;
    for (size_t i = start; i < text.size(); ++i)
    {
        const char c = text[i];
        uint32_t digit = 0;
        if (c >= '0' && c <= '9')
        {
            digit = static_cast<uint32_t>(c - '0');
        }
        else if (c >= 'a' && c <= 'f')
        {
            digit = static_cast<uint32_t>(c - 'a' + 10);
        }
        else if (c >= 'A' && c <= 'F')
        {
            digit = static_cast<uint32_t>(c - 'A' + 10);
        }
        value = (value << 4) | digit;
    }
    return value;
}

std::string IntToHex(uint32_t value)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text(8, '0');
    // Fills from the right, one nibble per character, so 255 gives "000000ff".
    for (int i = 7; i >= 0; --i)
    {
        text[static_cast<size_t>(i)] = kDigits[value & 0xF];
        value >>= 4;
    }
    return text;
}
