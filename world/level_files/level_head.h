#pragma once

#include "world/level_files/level_metadata.h"

#include <cstdint>
#include <vector>

class qoBitStream;

// What a level file holds before its segment offsets.
struct LevelHead
{
    uint16_t version = 0;
    uint32_t segmentCount = 0;
    // Set once the metadata block was reached; `metadata` then holds what it gave (its reset values
    // when it was bad).
    bool metadataReached = false;
    LevelMetadata metadata;
    std::vector<uint8_t> picture;
    // Where the persisted level object starts.
    uint32_t persistPosition = 0;
    // What was found damaged.
    const char* damage = "";
};

enum class LevelHeadRead
{
    Read,
    WrongMagic,
    OldVersion,
    BadMetadata,
    Damaged,
};

// Reads a level file from its start up to the segment offsets, stepping over the persisted object's
// records. The picture is kept with `keepPicture`, else stepped over.
LevelHeadRead ReadLevelHead(qoBitStream& reader, const char* magic, bool keepPicture, LevelHead& head);
