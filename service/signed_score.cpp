/*
 * Pulls the level name out of a replay file's header, reading the fields in order and checking the
 * stream's failure flag once afterwards instead of after each read.
 */
#include "service/signed_score.h"

#include "core/bit_stream.h"
#include "core/file_magic.h"

std::optional<std::string> ReplayLevelName(const std::string& replayFile)
{
    // The size is narrowed to 32 bits for Attach below, so anything over the stream's limit is
    // refused first.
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
    // BitsLeft must be greater than the name's bits, so at least one bit of body has to follow the
    // name.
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
