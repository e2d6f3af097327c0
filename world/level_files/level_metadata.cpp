/*
 * Writes and reads the VX_MTD block, a file header followed by four 32-bit words, in the same
 * order both ways.
 */
#include "world/level_files/level_metadata.h"

#include "core/bit_stream.h"
#include "core/debug_stream.h"
#include "core/file_magic.h"

void WriteLevelMetadata(qoBitStream& writer, const LevelMetadata& metadata, uint32_t byteCount)
{
    WriteFileHeader(writer, "VX_MTD", kLevelMetadataVersion, byteCount);
    writer.WriteUInt(metadata.nextEntityUid, 32);
    writer.WriteUInt(metadata.nextPropId, 32);
    writer.WriteUInt(metadata.levelValueA, 32);
    writer.WriteUInt(metadata.storeWord, 32);
}

bool ReadLevelMetadata(qoBitStream& reader, LevelMetadata& metadata)
{
    // The reset comes first, so every early return leaves the reset words.
    metadata = kResetLevelMetadata;
    // The whole block is checked up front: 48 bits of magic, 16 of version, 32 of byte count and 4
    // words of 32, 224 bits in all.
    if (reader.BitsLeft() < kLevelMetadataBits)
    {
        debugStream << "Level metadata invalid!\n";
        return false;
    }
    if (!ReadMagic(reader, "VX_MTD"))
    {
        debugStream << "Level metadata invalid!\n";
        return false;
    }
    if (reader.ReadU16() < kOldestLevelMetadataVersion)
    {
        debugStream << "Level metadata out of date!.\n";
        return false;
    }
    reader.ReadU32(); // byte count: informational
    // Words go into a local and are copied out only once all four are read.
    LevelMetadata read;
    read.nextEntityUid = reader.ReadU32();
    read.nextPropId = reader.ReadU32();
    read.levelValueA = reader.ReadU32();
    read.storeWord = reader.ReadU32();
    metadata = read;
    return true;
}
