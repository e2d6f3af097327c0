#pragma once

#include "wire/reply_stream.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The service serves a replay behind its own header: "VX_RPL", the code "2", the owner's name behind a
// 16-bit length, then the replay file as it was uploaded.
inline constexpr char kReplayReplyCode = '2';

std::string WriteReplayReply(const std::string& userName, const std::string& replayFile);
std::string WriteReplayRefusal();

// Reads the header from the reader's position: WrongMagic, Malformed (cut inside the name) or Read. Names
// longer than 254 bytes are read as 255, as the game always has. The code is the caller's to judge.
struct ReplayReplyHeader
{
    char code = 0;
    std::string userName;
};
ReplyRead ReadReplayReplyHeader(qoBitStream& reader, ReplayReplyHeader& header);

// A whole reply: Refused for any code but "2"; the owner's name and where the replay file starts are
// filled only when the header reads.
struct ReplayReply
{
    ReplyRead outcome = ReplyRead::Empty;
    std::string userName;
    uint32_t fileOffset = 0;
};
ReplayReply ReadReplayReply(const uint8_t* data, size_t size);
