/*
 * Shared pieces of the binary replies: the head of magic and status byte, attaching a buffer to a
 * reader, opening a reply that carries a version after status "1", and moving raw text bytes in
 * and out. The opener checks the magic, then the status, then the version, so each reply reader
 * only tests the outcome.
 */
#include "wire/reply_stream.h"

#include "core/file_magic.h"

#include <algorithm>

ReplyHead ReadReplyHead(qoBitStream& reader, const char* magic)
{
    ReplyHead head;
    head.magicMatches = ReadMagic(reader, magic);
    // The status is read even after a wrong magic, so the reader advances the same distance either
    // way.
    head.status = static_cast<char>(reader.ReadU8());
    return head;
}

void WriteReplyHead(qoBitStream& writer, const char* magic, char status)
{
    WriteMagic(writer, magic);
    writer.WriteUInt(static_cast<uint8_t>(status), 8);
}

void AttachReply(qoBitStream& reader, const uint8_t* data, size_t size)
{
    // Data past kMaxBytes is left outside the reader rather than refused, so an overlong reply
    // reads as if it ended there.
    reader.Attach(data, static_cast<uint32_t>(std::min<size_t>(size, qoBitStream::kMaxBytes)));
}

ReplyRead OpenVersionedReply(qoBitStream& reader, const uint8_t* data, size_t size, const char* magic,
                             uint32_t expectedVersion, uint32_t& version)
{
    if (size == 0)
        return ReplyRead::Empty;
    AttachReply(reader, data, size);
    const ReplyHead head = ReadReplyHead(reader, magic);
    if (!head.magicMatches)
        return ReplyRead::WrongMagic;
    // Any status other than '1', "0" included, is Refused before the version is read.
    if (head.status != '1')
        return ReplyRead::Refused;
    version = reader.ReadU32();
    return version == expectedVersion ? ReplyRead::Read : ReplyRead::WrongVersion;
}

bool ReadReplyText(qoBitStream& reader, uint32_t length, std::string& text)
{
    // The check is done in 64 bits so a large length cannot wrap: 0x20000000 bytes is 2^32 bits,
    // which a 32-bit product would turn into 0.
    if (uint64_t{length} * 8 > reader.BitsLeft())
        return false;
    text.assign(length, '\0');
    // A zero length reads nothing and leaves an empty string.
    if (length != 0)
        reader.ReadBits(text.data(), static_cast<int>(length * 8));
    return !reader.Failed();
}

void WriteReplyText(qoBitStream& writer, const std::string& text)
{
    if (!text.empty())
        writer.WriteBits(text.data(), static_cast<int>(text.size() * 8));
}
