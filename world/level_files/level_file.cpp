/*
 * Reads and writes level files and save games, which share one layout: file header and segment
 * count, metadata block, picture, the scripts' persisted object, a table of 32-bit offsets, then
 * an area of segment blobs. Reading runs Parse over the whole buffer into a ParsedLevel before the
 * scene is touched. Only then does it apply the metadata, read the persisted object a second time
 * with the script context, and move the blocks into the level map or the change map. Writing first
 * runs the middle part through a measuring stream, sizes one buffer exactly, then writes the
 * header and offsets bit by bit and copies the blobs in raw. CheckLevelFile runs the same Parse
 * and keeps nothing.
 */
#include "world/level_files/level_file.h"

#include "core/bit_stream.h"
#include "core/debug_stream.h"
#include "core/file_magic.h"
#include "graphics/sprite_manager.h"
#include "wire/level_hash.h"
#include "world/level_files/level_head.h"
#include "world/level_files/level_metadata.h"
#include "world/level_files/level_persist.h"
#include "world/scene/scene.h"
#include "world/segment_records/level_segment_blob.h"
#include "world/segments/grid_maths.h"

#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace
{
// The script global whose records are written into every file and read back from it.
constexpr const char* kPersistName = "level_persist";

// Both magics are six characters, which CheckLevelFile relies on when it compares the first 6
// bytes.
const char* MagicOf(bool isDiff)
{
    return isDiff ? "VX_LDF" : "VX_LVL";
}

// Blob sizes are stored little-endian whatever the host; for example, the bytes 10 00 00 00 give
// 16.
uint32_t ReadLittle32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// One segment found by Parse; only one of `block` and `stored` is filled, chosen by isDiff.
struct ParsedBlock
{
    uint32_t key = 0;
    std::unique_ptr<LevelSegment> block; // a level's block, decoded
    SegmentBlob stored;                  // a diff's block, as stored
};

struct ParsedLevel
{
    LevelHead head;
    std::vector<ParsedBlock> blocks;
};

// Everything but the persisted object, which is only stepped over here (see ReadLevel).
bool Parse(const uint8_t* data, size_t size, bool isDiff, const std::string& levelName, ParsedLevel& out)
{
    // Parse fills `out` as it goes, so after a fault it can hold part of a head and some blocks;
    // ReadLevel still looks at head.metadataReached in that case.
    qoBitStream reader;
    reader.Attach(static_cast<const void*>(data), uint32_t(size));
    const auto invalid = [&levelName](const char* why)
    {
        debugStream << "Level file " << levelName << " damaged: " << why << "\n";
        return false;
    };
    // Writers put no picture into a diff; one that has a picture anyway is stepped over.
    switch (ReadLevelHead(reader, MagicOf(isDiff), !isDiff, out.head))
    {
    case LevelHeadRead::Read:
        break;
    case LevelHeadRead::WrongMagic:
        debugStream << (isDiff ? "Level diff invalid: " : "Level data invalid: ") << levelName << "\n";
        return false;
    case LevelHeadRead::Damaged:
        return invalid(out.head.damage);
    // Neither case logs here: old versions are refused silently, and ReadLevelMetadata logs bad
    // metadata itself.
    case LevelHeadRead::OldVersion:
    case LevelHeadRead::BadMetadata:
        return false;
    }

    const uint32_t count = out.head.segmentCount;
    // The blob area begins after the 4-byte offset per segment; for example, a head ending at byte
    // 100 with 3 segments puts the area at 112.
    const uint64_t areaStart = uint64_t(reader.GetBytesUsed()) + uint64_t(count) * 4;
    if (areaStart > size)
    {
        return invalid("offset table");
    }
    const uint64_t areaSize = size - areaStart;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Offsets count from the area start and are widened to 64 bits, so offset + 4 cannot wrap.
        const uint64_t offset = reader.ReadU32();
        if (offset + 4 > areaSize)
        {
            return invalid("segment offset");
        }
        const uint8_t* blob = data + areaStart + offset;
        const uint32_t blobSize = ReadLittle32(blob);
        // The stored size must cover at least the segment header and must end inside the area; for
        // example, with an area of 200 bytes, offset 150 allows at most 50.
        if (blobSize < kLevelSegmentHeaderBytes || blobSize > areaSize - offset)
        {
            return invalid("segment size");
        }
        ParsedBlock parsed;
        // The coordinates are placeholders that ReadSegment replaces.
        auto block = std::make_unique<LevelSegment>(0, 0);
        // A diff's blocks are decoded too, so a damaged one is refused before anything is kept,
        // and so their coordinates are known.
        if (!ReadSegment(*block, blob, blobSize))
        {
            return invalid("segment");
        }
        // The key comes from the block's own coordinates, not from its position in the file.
        parsed.key = BlockKey(block->X(), block->Y());
        if (isDiff)
        {
            // A diff keeps the exact stored bytes; the decoded block is dropped at the end of this
            // iteration.
            parsed.stored = SegmentBlob::Copy(blob, blobSize);
            if (!parsed.stored)
            {
                return invalid("out of memory");
            }
        }
        else
        {
            parsed.block = std::move(block);
        }
        out.blocks.push_back(std::move(parsed));
    }
    // Reading the offset table past the buffer does not stop the loop; the stream's failure flag
    // catches it here.
    return !reader.Failed();
}

// Copies the same four words that WriteLevel later collects from the scene and the store.
void ApplyMetadata(qo_scene& scene, const LevelMetadata& metadata)
{
    scene.nextEntityUid = metadata.nextEntityUid;
    scene.nextPropId = metadata.nextPropId;
    scene.levelValueA = metadata.levelValueA;
    scene.Segments()->Store().storeWord = metadata.storeWord;
}
} // namespace

bool ReadLevel(qo_scene& scene, const uint8_t* data, size_t size, bool isDiff)
{
    SegmentManager* segments = scene.Segments();
    if (segments == nullptr)
    {
        return false;
    }
    SegmentStore& store = segments->Store();
    // The identity is the level's: a save game read on top of it keeps it.
    if (!isDiff)
    {
        // The identity is set before parsing, so even a refused level gets one from its bytes.
        const LevelHash hash = HashLevelBytes(data, size);
        store.levelId[0] = hash.lo;
        store.levelId[1] = hash.hi;
    }

    ParsedLevel parsed;
    // When the size or the pointer check fails, Parse is not called and `parsed` keeps its
    // defaults, so metadataReached stays false.
    const bool ok = size <= qoBitStream::kMaxBytes && data != nullptr &&
                    Parse(data, size, isDiff, scene.levelName, parsed);
    // A level read always drops the old picture; only a sound level puts one back.
    if (!isDiff)
    {
        scene.levelPicture.clear();
    }
    if (ok)
    {
        ApplyMetadata(scene, parsed.head.metadata);
    }
    else if (!isDiff && parsed.head.metadataReached)
    {
        // The empty world of a refused level has the words of a bad metadata block; a refused save game
        // leaves the level's alone.
        ApplyMetadata(scene, kResetLevelMetadata);
    }
    if (!ok)
    {
        // A damaged file leaves an empty world rather than part of one.
        if (isDiff)
        {
            // Only the map this file was read for is emptied: a refused save game leaves the level
            // map as it was.
            store.ClearChangeMap();
        }
        else
        {
            store.ClearLevelMap();
        }
        return false;
    }

    if (!isDiff && !parsed.head.picture.empty())
    {
        scene.levelPicture = std::move(parsed.head.picture);
        if (qoSpriteManager* sprites = scene.GetServices().spriteManager)
        {
            // The picture is handed to the sprite manager only when the scene has one.
            sprites->SetScreenshot(scene.levelPicture.data(), uint32_t(scene.levelPicture.size()), 0);
        }
    }
    // The whole file is sound: now the scripts' object is read for real.
    qoBitStream reader;
    // Parse's reader is gone, so a fresh one is placed at the object start that ReadLevelHead
    // recorded.
    reader.Attach(static_cast<const void*>(data), uint32_t(size));
    reader.SetPosition(parsed.head.persistPosition);
    // The first pass only stepped over these records with an empty context; this pass gives them
    // to the script host.
    ReadLevelPersist(LevelPersistContext(scene), reader, kPersistName);

    for (ParsedBlock& block : parsed.blocks)
    {
        if (isDiff)
        {
            // operator[] creates the entry if needed; any decoded block from earlier play is
            // dropped so that the stored bytes are what the entry holds.
            SegmentStore::ChangeEntry& entry = store.ChangeMap()[block.key];
            entry.block.reset();
            entry.stored = std::move(block.stored);
        }
        else
        {
            // A block whose key repeats replaces the one read before it.
            store.LevelMap()[block.key] = std::move(block.block);
        }
    }
    return true;
}

bool CheckLevelFile(const uint8_t* data, size_t size, const std::string& name)
{
    // Fewer than 6 bytes cannot hold a magic.
    if (data == nullptr || size < 6 || size > qoBitStream::kMaxBytes)
        return false;
    // Anything that does not start with the diff magic is parsed as a level, and Parse refuses a
    // wrong magic.
    const bool isDiff = std::memcmp(data, MagicOf(true), 6) == 0;
    ParsedLevel parsed;
    return Parse(data, size, isDiff, name, parsed);
}

SegmentBlob WriteLevel(qo_scene& scene, bool isDiff)
{
    SegmentManager* segments = scene.Segments();
    if (segments == nullptr)
    {
        return {};
    }
    SegmentStore& store = segments->Store();
    const LevelMetadata metadata{scene.nextEntityUid, scene.nextPropId, scene.levelValueA, store.storeWord};
    const PersistContext context = LevelPersistContext(scene);
    const std::vector<uint8_t> noPicture;
    // A diff always carries an empty picture.
    const std::vector<uint8_t>& picture = isDiff ? noPicture : scene.levelPicture;
    if (picture.size() > qoBitStream::kMaxBytes / 2)
    {
        return {};
    }

    // writeMiddle runs twice, first to measure and then for real, so both runs must write the same
    // bits; byteCount is a fixed 32-bit field, so measuring with 0 gives the same length.
    const auto writeMiddle = [&](qoBitStream& writer, uint32_t byteCount)
    {
        WriteLevelMetadata(writer, metadata, byteCount);
        writer.WriteUInt(picture.size(), 32);
        for (uint8_t byte : picture)
        {
            writer.WriteUInt(byte, 8);
        }
        WriteLevelPersist(context, writer, kPersistName);
    };
    // No buffer is attached; only the byte count it reaches is used.
    qoBitStream measure;
    writeMiddle(measure, 0);
    const uint64_t middleBytes = measure.GetBytesUsed();

    std::vector<SegmentBlob> blobs;
    if (isDiff)
    {
        for (auto& [key, entry] : store.ChangeMap())
        {
            // A changed block is deflated afresh, an entry that holds only stored bytes is copied
            // as it is, and an entry with neither gives an empty blob.
            SegmentBlob blob = entry.block    ? DeflateSegment(*entry.block)
                               : entry.stored ? SegmentBlob::Copy(entry.stored.Data(), entry.stored.Size())
                                              : SegmentBlob();
            // Empty blobs are left out, and the segment count written later is blobs.size(), so
            // count and offsets stay in step.
            if (blob)
            {
                blobs.push_back(std::move(blob));
            }
        }
    }
    else
    {
        for (auto& [key, block] : store.LevelMap())
        {
            if (SegmentBlob blob = DeflateSegment(*block))
            {
                blobs.push_back(std::move(blob));
            }
        }
    }
    uint64_t blobBytes = 0;
    for (const SegmentBlob& blob : blobs)
    {
        blobBytes += blob.Size();
    }
    // For example, a 16-byte header, a 300-byte middle and 4 blobs put the blob area at 332.
    const uint64_t areaStart = kLevelHeaderBytes + middleBytes + uint64_t(blobs.size()) * 4;
    const uint64_t total = areaStart + blobBytes;
    if (total > qoBitStream::kMaxBytes)
    {
        return {};
    }

    SegmentBlob out{size_t(total)};
    if (!out)
    {
        return {};
    }
    qoBitStream writer;
    writer.Attach(static_cast<void*>(out.Data()), uint32_t(total));
    WriteFileHeader(writer, MagicOf(isDiff), kLevelFileVersion, uint32_t(total));
    writer.WriteUInt(blobs.size(), 32);
    writeMiddle(writer, uint32_t(middleBytes));
    // Offsets count from the area start, as Parse expects.
    uint64_t offset = 0;
    for (const SegmentBlob& blob : blobs)
    {
        writer.WriteUInt(offset, 32);
        // Blobs are copied straight into the buffer, past the part the bit stream writes.
        std::memcpy(out.Data() + areaStart + offset, blob.Data(), blob.Size());
        offset += blob.Size();
    }
    // The bit-written part must end by areaStart, or it would overlap the copied blobs.
    if (writer.Failed() || writer.GetBytesUsed() > areaStart)
    {
        return {};
    }
    return out;
}
