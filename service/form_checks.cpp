/*
 * Implements the request-value checks, percent decoding and HTML escaping. Names and e-mail
 * addresses allow only ASCII 0x20 to 0x7E, so any byte above 0x7E fails them.
 */
#include "service/form_checks.h"

#include "core/path_safety.h"

#include <algorithm>
#include <charconv>

namespace
{
bool Printable(char c)
{
    return c >= 0x20 && c <= 0x7E;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

std::optional<uint32_t> ParseDecimal(std::string_view text)
{
    // The digit-only test and the ten-digit cap reject signs, spaces and long input early;
    // from_chars still fails on ten digits above 4294967295, such as 9999999999.
    if (text.empty() || text.size() > 10 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool IsUserName(std::string_view name)
{
    return !name.empty() && name.size() <= 32 && name.front() != ' ' && name.back() != ' ' &&
           std::all_of(name.begin(), name.end(), Printable);
}

bool IsPassword(std::string_view password)
{
    return !password.empty() && password.size() <= 128 && password.find('\0') == std::string_view::npos;
}

bool IsEmail(std::string_view email)
{
    // The second find rejects any later "@", and at > 0 with at + 1 < size needs text on both
    // sides: "a@b" passes, "@b" and "a@" fail.
    const size_t at = email.find('@');
    return email.size() <= 254 && at != std::string_view::npos && at > 0 && at + 1 < email.size() &&
           email.find('@', at + 1) == std::string_view::npos &&
           std::all_of(email.begin(), email.end(), [](char c) { return Printable(c) && c != ' '; });
}

bool IsLevelName(std::string_view name)
{
    return name.size() <= 128 && IsSafeFileName(name);
}

bool IsAlphanumeric(std::string_view text, size_t length)
{
    return text.size() == length && std::all_of(text.begin(), text.end(),
                                                [](char c) {
                                                    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                                                           (c >= 'A' && c <= 'Z');
                                                });
}

std::optional<std::string> PercentDecode(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '+')
        {
            decoded += ' ';
            continue;
        }
        if (text[i] != '%')
        {
            decoded += text[i];
            continue;
        }
        // Both hex digits must lie inside the text: for a trailing "%4", i + 2 equals the size and
        // the escape is broken. "%41" gives 4 * 16 + 1 = 65.
        const int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0)
            return std::nullopt;
        decoded += static_cast<char>(high * 16 + low);
        // Skips the two hex digits; the loop's own increment passes the "%".
        i += 2;
    }
    return decoded;
}

std::string EscapeHtml(std::string_view text)
{
    std::string escaped;
    for (char c : text)
    {
        // Single quotes are escaped too, so the output fits attributes quoted with either mark.
        switch (c)
        {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}
