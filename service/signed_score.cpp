#include "service/signed_score.h"

#include "core/bit_stream.h"
#include "core/file_magic.h"
#include "wire/scramble_keys.h"
#include "wire/string_scramble.h"

#include <algorithm>
#include <vector>

namespace
{
bool IsRandomField(const std::string& text)
{
    return text.size() == 8 &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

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

bool SignatureMatches(const std::string& signature, const SignedScoreFields& fields,
                      const std::string& loginKey, const std::string& levelIdentity)
{
    if (signature.empty() || loginKey.empty() || levelIdentity.empty())
        return false;
    const std::string text =
        DecryptString(DecryptString(DecryptString(signature, levelIdentity), loginKey), kScoreSalt);
    const std::vector<std::string> lines = Lines(text);
    const std::string* values[] = {&fields.user,   &fields.character, &fields.level,
                                   &fields.score1, &fields.score2,    &fields.time};
    if (lines.size() != 12)
        return false;
    for (size_t i = 0; i < 6; ++i)
    {
        if (!IsRandomField(lines[2 * i]) || lines[2 * i + 1] != *values[i])
            return false;
    }
    return true;
}

std::optional<std::string> ReplayLevelName(const std::string& replayFile)
{
    if (replayFile.size() > qoBitStream::kMaxBytes)
        return std::nullopt;
    qoBitStream stream;
    stream.Attach(replayFile.data(), static_cast<uint32_t>(replayFile.size()));
    const bool magicMatches = ReadMagic(stream, "VX_RPL");
    const uint8_t code = stream.ReadU8();
    const uint16_t version = stream.ReadU16();
    stream.ReadU32(); // uncompressed size
    stream.ReadU32(); // frame count
    stream.ReadU8();  // character
    const uint32_t nameLength = stream.ReadU8();
    if (stream.Failed() || !magicMatches || code != '1' || version != 1 ||
        stream.BitsLeft() <= uint64_t{nameLength} * 8)
        return std::nullopt;
    std::string name(nameLength, '\0');
    if (nameLength > 0)
        stream.ReadBits(name.data(), static_cast<int>(nameLength * 8));
    if (stream.Failed())
        return std::nullopt;
    return name;
}
