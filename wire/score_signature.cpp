/*
 * Builds and checks the score signature: six values, each behind a random word, one per line,
 * scrambled three times with EncryptString. SignScore writes each noise word in hex, then its
 * value. SignatureMatches peels the layers off in the reverse key order and splits the text on
 * newlines. It then needs exactly twelve lines, alternating an 8-digit lower-case hex field with
 * the expected value. The noise is only checked for its form, never its value, and a value holding
 * a newline adds lines and so never matches.
 */
#include "wire/score_signature.h"

#include "core/number_text.h"
#include "core/random.h"
#include "wire/scramble_keys.h"
#include "wire/string_scramble.h"

#include <algorithm>
#include <vector>

namespace
{
// Pointers into `fields`, not copies, so the array must not outlive the struct it was taken from.
std::array<const std::string*, 6> Values(const SignedScoreFields& fields)
{
    return {&fields.user, &fields.character, &fields.level, &fields.score1, &fields.score2, &fields.time};
}

bool IsRandomField(const std::string& text)
{
    return text.size() == 8 &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Every '\n' ends a piece and empty pieces are kept, so the result always has at least one
// element: "a\n\nb" gives {"a", "", "b"}, and "" gives {""}.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}
} // namespace

SignatureNoise DrawSignatureNoise()
{
    SignatureNoise noise;
    for (uint32_t& word : noise)
    {
        const auto first = static_cast<uint32_t>(qoRand());
        const auto second = static_cast<uint32_t>(qoRand());
        // The unsigned product wraps modulo 2^32.
        word = first * second;
    }
    return noise;
}

std::string SignScore(const SignedScoreFields& fields, const SignatureNoise& noise,
                      const std::string& loginKey, const std::string& levelIdentity)
{
    const auto values = Values(fields);
    std::string text;
    for (size_t i = 0; i < values.size(); ++i)
    {
        // The separator goes before every pair but the first, so six pairs make 11 newlines and 12
        // lines with none trailing, the count SignatureMatches requires.
        if (i != 0)
            text += "\n";
        text += IntToHex(noise[i]) + "\n" + *values[i];
    }
    // EncryptString gives "" for an empty key, and "" stays "" through the later layers, so an
    // empty login key or level identity yields an empty signature.
    return EncryptString(EncryptString(EncryptString(text, kScoreSalt), loginKey), levelIdentity);
}

bool SignatureMatches(const std::string& signature, const SignedScoreFields& fields,
                      const std::string& loginKey, const std::string& levelIdentity)
{
    // Failing here keeps empty inputs from reaching the decrypts; DecryptString would give "",
    // which Lines turns into one line and the count check rejects.
    if (signature.empty() || loginKey.empty() || levelIdentity.empty())
        return false;
    const std::string text =
        DecryptString(DecryptString(DecryptString(signature, levelIdentity), loginKey), kScoreSalt);
    const std::vector<std::string> lines = Lines(text);
    const auto values = Values(fields);
    // Six values need twelve lines: a random field, then its value.
    if (lines.size() != 2 * values.size())
        return false;
    for (size_t i = 0; i < values.size(); ++i)
    {
        // Even lines must look like noise and odd lines must equal the value exactly, in the order
        // Values gives.
        if (!IsRandomField(lines[2 * i]) || lines[2 * i + 1] != *values[i])
            return false;
    }
    return true;
}
