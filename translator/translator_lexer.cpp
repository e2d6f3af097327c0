#include "translator/script_translator.h"

#include "core/debug_stream.h"

#include <array>

namespace
{
// Reads as unsigned so that bytes above 0x7F are never mistaken for anything, and as zero past the end.
unsigned char ByteAt(std::string_view text, std::size_t position)
{
    return position < text.size() ? static_cast<unsigned char>(text[position]) : 0;
}

bool IsLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool IsHexLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsLineEnd(unsigned char c)
{
    return c == '\n' || c == '\r';
}

constexpr std::array<std::string_view, 18> kTwoByteOperators = {
    "==", "!=", "||", "&&", "-=", "+=", "*=", "/=", "|=",
    "&=", "++", "--", "<=", ">=", "%=", "::", "<<", ">>",
};

constexpr std::string_view kOneByteTokens = "=!+-*:;,.?/|&%(){}[]<>@";
} // namespace

std::size_t ScriptTranslator::NextToken(std::string_view text, std::size_t position, std::string& token)
{
    token.clear();
    // A zero byte ends the text just as the end of the view does.
    const std::size_t zero = text.find('\0');
    if (zero != std::string_view::npos)
        text = text.substr(0, zero);
    std::size_t p = position;
    for (;;)
    {
        while (p < text.size() && (text[p] == ' ' || text[p] == '\n' || text[p] == '\t' || text[p] == '\r'))
            ++p;
        // At the end `token` stays empty, which is how the caller sees that nothing is left.
        if (p >= text.size())
            return p;
        const unsigned char c = ByteAt(text, p);
        const unsigned char next = ByteAt(text, p + 1);
        if (c == '/' && next == '/')
        {
            while (p < text.size() && !IsLineEnd(ByteAt(text, p)))
                ++p;
            continue;
        }
        if (c == '/' && next == '*')
        {
            const std::size_t end = text.find("*/", p + 2);
            // An unclosed block comment swallows the rest of the text.
            if (end == std::string_view::npos)
                return text.size();
            p = end + 2;
            continue;
        }
        if (IsLetter(c) || c == '_')
        {
            const std::size_t start = p;
            while (IsLetter(ByteAt(text, p)) || IsDigit(ByteAt(text, p)) || ByteAt(text, p) == '_')
                ++p;
            token.assign(text.substr(start, p - start));
            return p;
        }
        if (IsDigit(c))
        {
            const std::size_t start = p;
            bool hex = false;
            // Digits, '.', 'f' and, after an 'x', hex letters are taken in any order: "0x1Fp"
            // gives "0x1F", "1.5f;" gives "1.5f", and "1e5" stops at "1".
            for (;; ++p)
            {
                const unsigned char d = ByteAt(text, p);
                if (d == 'x')
                    hex = true;
                else if (!(IsDigit(d) || d == '.' || d == 'f' || (hex && IsHexLetter(d))))
                    break;
            }
            token.assign(text.substr(start, p - start));
            return p;
        }
        if (c == '"')
        {
            // There are no escapes: the next '"' closes the string, the quotes stay in the token,
            // and a missing close runs the token to the end of the text.
            const std::size_t close = text.find('"', p + 1);
            const std::size_t end = close == std::string_view::npos ? text.size() : close + 1;
            token.assign(text.substr(p, end - p));
            return end;
        }
        // At the last byte substr yields one byte, which no two-byte operator matches.
        for (std::string_view op : kTwoByteOperators)
        {
            if (text.substr(p, 2) == op)
            {
                token.assign(op);
                return p + 2;
            }
        }
        if (kOneByteTokens.find(static_cast<char>(c)) != std::string_view::npos)
        {
            token.assign(1, static_cast<char>(c));
            return p + 1;
        }
        if (c == '#')
        {
            while (p < text.size() && !IsLineEnd(ByteAt(text, p)))
                ++p;
            continue;
        }
        // Any other byte is reported and stepped over, so the loop always moves on.
        debugStream << "Unhandled character " << static_cast<char>(c) << "\n";
        ++p;
    }
}
