#pragma once

#include <cstdint>

class qoBitStream;

// The words of the level metadata block (VX_MTD) that a level file carries between the scene, the
// segment store and the file.
struct LevelMetadata
{
    uint32_t nextEntityUid = 11;
    uint32_t nextPropId = 111;
    uint32_t levelValueA = 1;
    uint32_t storeWord = 1;
};

// What the words are while a block is read, and stay when it is bad.
inline constexpr LevelMetadata kResetLevelMetadata{0, 0, 1, 1};

inline constexpr uint16_t kLevelMetadataVersion = 4;
inline constexpr uint16_t kOldestLevelMetadataVersion = 2;
// Magic, version, byte count and the four words.
inline constexpr uint32_t kLevelMetadataBits = 48 + 16 + 32 * 5;

// `byteCount` is the size of the block, the picture and the persisted object together (0 when the
// block is written alone).
void WriteLevelMetadata(qoBitStream& writer, const LevelMetadata& metadata, uint32_t byteCount);

// Resets the words (uid and prop id 0, the others 1), then reads the block. False, with a log line, when
// the magic is wrong, the version too old or the block cut short; the words then keep their reset values.
bool ReadLevelMetadata(qoBitStream& reader, LevelMetadata& metadata);
