/*
 * Writes and reads the service's replay reply. It consists of a head with code "2", the owner's
 * name behind a 16-bit length, and the uploaded replay file appended whole; a refusal is the head
 * with "0". The reader checks the magic, then the code, then the name. On success it reports the
 * byte offset where the appended file begins within the same buffer.
 */
#include "wire/replay_reply.h"

#include <algorithm>

namespace
{
constexpr uint32_t kMaxUserName = 255;
}

std::string WriteReplayReply(const std::string& userName, const std::string& replayFile)
{
    return WriteMeasuredReply(
        [&](qoBitStream& writer)
        {
            // The name is cut before its length is written, so the length always matches the bytes
            // that follow.
            const std::string name = userName.substr(0, kMaxUserName);
            WriteReplyHead(writer, "VX_RPL", kReplayReplyCode);
            writer.WriteUInt(name.size(), 16);
            WriteReplyText(writer, name);
            // The file carries no length of its own; it runs to the end of the reply.
            WriteReplyText(writer, replayFile);
        });
}

std::string WriteReplayRefusal()
{
    return WriteMeasuredReply([](qoBitStream& writer) { WriteReplyHead(writer, "VX_RPL", '0'); });
}

ReplyRead ReadReplayReplyHeader(qoBitStream& reader, ReplayReplyHeader& header)
{
    const ReplyHead head = ReadReplyHead(reader, "VX_RPL");
    header.code = head.status;
    if (!head.magicMatches)
        return ReplyRead::WrongMagic;
    const uint32_t nameLength = std::min<uint32_t>(reader.ReadU16(), kMaxUserName);
    return ReadReplyText(reader, nameLength, header.userName) ? ReplyRead::Read : ReplyRead::Malformed;
}

ReplayReply ReadReplayReply(const uint8_t* data, size_t size)
{
    ReplayReply reply;
    // No data is Empty rather than WrongMagic.
    if (size == 0)
        return reply;
    qoBitStream reader;
    AttachReply(reader, data, size);
    ReplayReplyHeader header;
    reply.outcome = ReadReplayReplyHeader(reader, header);
    if (reply.outcome == ReplyRead::WrongMagic)
        return reply;
    // The code is judged before the name's outcome, so a reply with another code is Refused even
    // when its name is cut off.
    if (header.code != kReplayReplyCode)
    {
        reply.outcome = ReplyRead::Refused;
        return reply;
    }
    if (reply.outcome != ReplyRead::Read)
        return reply;
    reply.userName = std::move(header.userName);
    // Everything before the file is whole bytes, so the bit position divides evenly into the
    // file's first byte.
    reply.fileOffset = reader.GetPosition() / 8;
    return reply;
}
