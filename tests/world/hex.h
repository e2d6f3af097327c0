#pragma once

#include <cctype>
#include <string>

// Bytes from pairs of hex digits; anything else (spaces, line breaks) is skipped.
inline std::string FromHex(const std::string& text)
{
    std::string bytes;
    int pending = -1;
    for (char c : text)
    {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            continue;
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10;
        if (pending < 0)
        {
            pending = digit;
        }
        else
        {
            bytes.push_back(static_cast<char>(pending * 16 + digit));
            pending = -1;
        }
    }
    return bytes;
}
