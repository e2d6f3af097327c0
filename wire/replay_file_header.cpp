/*
 * Writes and reads the fixed header at the start of a replay file, and pulls the level name out of
 * a whole file. The size function and the writer cut the name by the same rule, so
 * ReplayFileHeaderBytes matches what WriteReplayFileHeader emits. The reader fills a local copy
 * and hands it over only when the magic matched and every field, name included, was read.
 */
#include "wire/replay_file_header.h"

#include "wire/reply_stream.h"

#include <algorithm>

namespace
{
// Magic, code, version, raw size, frame count, character and the level name's length.
constexpr uint32_t kFixedBytes = 19;
constexpr size_t kMaxNameBytes = 255;

uint32_t NameBytes(const ReplayFileHeader& header)
{
    // A 300-byte name counts as 255, so its header is 19 + 255 = 274 bytes.
    return static_cast<uint32_t>(std::min(header.levelName.size(), kMaxNameBytes));
}
} // namespace

uint32_t ReplayFileHeaderBytes(const ReplayFileHeader& header)
{
    return kFixedBytes + NameBytes(header);
}

void WriteReplayFileHeader(qoBitStream& writer, const ReplayFileHeader& header)
{
    const uint32_t nameBytes = NameBytes(header);
    // The header's code rides in the head's status byte.
    WriteReplyHead(writer, "VX_RPL", static_cast<char>(header.code));
    writer.WriteUInt(header.version, 16);
    writer.WriteUInt(header.rawSize, 32);
    writer.WriteUInt(header.frameCount, 32);
    writer.WriteUInt(header.character, 8);
    writer.WriteUInt(nameBytes, 8);
    WriteReplyText(writer, header.levelName.substr(0, nameBytes));
}

bool ReadReplayFileHeader(qoBitStream& reader, ReplayFileHeader& header)
{
    const ReplyHead head = ReadReplyHead(reader, "VX_RPL");
    ReplayFileHeader read;
    read.code = static_cast<uint8_t>(head.status);
    read.version = reader.ReadU16();
    read.rawSize = reader.ReadU32();
    read.frameCount = reader.ReadU32();
    read.character = reader.ReadU8();
    const uint32_t nameBytes = reader.ReadU8();
    // Every field is read before anything is judged, so one check covers a bad magic, a short read
    // and a cut-off name.
    if (!head.magicMatches || reader.Failed() || !ReadReplyText(reader, nameBytes, read.levelName))
        return false;
    header = std::move(read);
    return true;
}

std::optional<std::string> ReplayFileLevelName(const std::string& replayFile)
{
    // A file this large cannot be attached to a reader at all.
    if (replayFile.size() > qoBitStream::kMaxBytes)
        return std::nullopt;
    qoBitStream reader;
    reader.Attach(replayFile.data(), static_cast<uint32_t>(replayFile.size()));
    ReplayFileHeader header;
    if (!ReadReplayFileHeader(reader, header) || header.code != kReplayFileCode ||
        header.version != kReplayFileVersion || reader.BitsLeft() == 0)
        return std::nullopt;
    return header.levelName;
}
