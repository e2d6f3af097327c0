/*
 * Percent-encodes text in two passes. The first counts the output length, one byte for each kept
 * character and three for each escape, so that the second appends without regrowing the string.
 */
#include "online/url_encode.h"

namespace
{
bool KeptAsIs(unsigned char byte)
{
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           byte == '-' || byte == '.' || byte == '_';
}
} // namespace

std::string UrlEncode(const std::string& text)
{
    std::string::size_type length = 0;
    for (const char c : text)
        length += KeptAsIs(static_cast<unsigned char>(c)) ? 1 : 3;
    std::string encoded;
    encoded.reserve(length);
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (KeptAsIs(byte))
        {
            encoded += c;
            continue;
        }
        encoded += '%';
        // The high and low nibbles pick the two digits: a space, 0x20, becomes "%20".
        encoded += kHex[byte >> 4];
        encoded += kHex[byte & 15];
    }
    return encoded;
}
