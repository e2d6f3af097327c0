/*
 * Reads the head of a level file or save game up to its offset table, checking each count against
 * the bits left, and reports the kind of fault that stopped it. The persisted object is read with
 * an empty context, so its records are only stepped over; its start is recorded so the caller can
 * read it again for real.
 */
#include "world/level_files/level_head.h"

#include "core/bit_stream.h"
#include "core/file_magic.h"
#include "world/level_files/level_file.h"
#include "world/level_files/level_persist.h"

LevelHeadRead ReadLevelHead(qoBitStream& reader, const char* magic, bool keepPicture, LevelHead& head)
{
    if (!ReadMagic(reader, magic))
    {
        return LevelHeadRead::WrongMagic;
    }
    head.version = reader.ReadU16();
    if (head.version < kOldestLevelFileVersion)
    {
        return LevelHeadRead::OldVersion;
    }
    const auto damaged = [&head](const char* what)
    {
        head.damage = what;
        return LevelHeadRead::Damaged;
    };
    reader.ReadU32(); // file size: informational
    head.segmentCount = reader.ReadU32();
    // Each segment needs a 32-bit offset after the head, so a count that cannot fit is refused
    // before anything is sized from it; for example, 100 bits left allow at most 3.
    if (reader.Failed() || uint64_t(head.segmentCount) * 32 > reader.BitsLeft())
    {
        return damaged("segment count");
    }
    // Set before the metadata is read, so a caller knows that `metadata` now holds either read or
    // reset values.
    head.metadataReached = true;
    if (!ReadLevelMetadata(reader, head.metadata))
    {
        return LevelHeadRead::BadMetadata;
    }
    // Version 43 files have no picture field, so the persisted object follows the metadata
    // directly.
    if (head.version >= kLevelPictureVersion)
    {
        const uint32_t pictureSize = reader.ReadU32();
        if (reader.Failed() || uint64_t(pictureSize) * 8 > reader.BitsLeft())
        {
            return damaged("picture size");
        }
        if (keepPicture)
        {
            head.picture.resize(pictureSize);
            for (uint8_t& byte : head.picture)
            {
                byte = reader.ReadU8();
            }
        }
        else
        {
            reader.SetPosition(reader.GetPosition() + pictureSize * 8);
        }
    }
    // ReadLevel and ReadLevelSummary jump back here to read the object with a real context.
    head.persistPosition = reader.GetPosition();
    ReadLevelPersist(PersistContext{}, reader, "level_persist");
    if (reader.Failed())
    {
        return damaged("persisted level object");
    }
    return LevelHeadRead::Read;
}
