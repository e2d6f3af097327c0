#pragma once

#include "core/bit_stream.h"

#include <cstddef>
#include <cstdint>
#include <string>

// How reading a binary reply ended. The readers only tell; what the client logs or shows is its own.
enum class ReplyRead
{
    Read,
    Empty,
    // Not the magic asked for, or too short to hold it.
    WrongMagic,
    // The service's status or code says no.
    Refused,
    WrongVersion,
    // Cut off, or a field out of its bounds.
    Malformed,
};

// Every reply opens with a six-character magic and a status (or code) character.
struct ReplyHead
{
    bool magicMatches = false;
    char status = 0;
};
ReplyHead ReadReplyHead(qoBitStream& reader, const char* magic);
void WriteReplyHead(qoBitStream& writer, const char* magic, char status);

// The reply's bytes as a reader over them; the caller keeps them alive.
void AttachReply(qoBitStream& reader, const uint8_t* data, size_t size);

// Opens a reply whose status "1" is followed by a 32-bit version: Read leaves the reader behind the version;
// otherwise Empty, WrongMagic, Refused or WrongVersion (`version` holds what the reply said).
ReplyRead OpenVersionedReply(qoBitStream& reader, const uint8_t* data, size_t size, const char* magic,
                             uint32_t expectedVersion, uint32_t& version);

// `length` bytes as text, or false when the data ends first.
bool ReadReplyText(qoBitStream& reader, uint32_t length, std::string& text);
void WriteReplyText(qoBitStream& writer, const std::string& text);

// Runs `write` once to measure and once into a buffer of the measured size; "" when it cannot be written.
template <typename Write> std::string WriteMeasuredReply(const Write& write)
{
    qoBitStream stream;
    write(stream);
    if (!stream.Allocate(stream.GetBytesUsed()))
        return {};
    write(stream);
    if (stream.Failed())
        return {};
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetBytesUsed());
}
