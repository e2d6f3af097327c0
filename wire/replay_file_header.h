#pragma once

#include "core/bit_stream.h"

#include <cstdint>
#include <optional>
#include <string>

// A replay file opens with "VX_RPL", the code "1", the version (16 bits), the body's unpacked size and the
// recorded frame count (32 bits each), the character (8) and the level name behind an 8-bit length; the
// zlib body follows.
inline constexpr uint8_t kReplayFileCode = '1';
inline constexpr uint16_t kReplayFileVersion = 1;

struct ReplayFileHeader
{
    uint8_t code = kReplayFileCode;
    uint16_t version = kReplayFileVersion;
    uint32_t rawSize = 0;
    uint32_t frameCount = 0;
    uint8_t character = 0;
    std::string levelName;
};

// The header's bytes; a level name longer than its length field can count is cut to 255 bytes.
uint32_t ReplayFileHeaderBytes(const ReplayFileHeader& header);
void WriteReplayFileHeader(qoBitStream& writer, const ReplayFileHeader& header);

// Reads the header from the reader's position; false when the magic is not a replay's or the data ends
// inside it. Code and version are the caller's to judge.
bool ReadReplayFileHeader(qoBitStream& reader, ReplayFileHeader& header);

// The level name of a replay file as the engine writes it (code "1", version 1, a body behind the header);
// nullopt when the file does not start so.
std::optional<std::string> ReplayFileLevelName(const std::string& replayFile);
