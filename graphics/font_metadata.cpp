/*
 * Turns a font's metadata into a VX_FMD block and back, and keeps that block as the extra data of
 * the font's sprite. The block is the file header followed by 32-bit fields: pixel size, ascent,
 * the glyph pairs, the advance pairs and a closing zero word. Writing runs Serialize twice, first
 * to measure and then to fill a buffer of the measured size. Reading takes the magic, version and
 * size, then the fields in the same order.
 */
#include "graphics/font_metadata.h"

#include "core/bit_stream.h"
#include "core/debug_stream.h"
#include "core/file_magic.h"
#include "graphics/sprite_set.h"

#include <cstring>

namespace
{
constexpr char kMagic[6] = {'V', 'X', '_', 'F', 'M', 'D'};

// With size 0 this only measures; both passes make the same calls, so the measured size matches
// the written one.
void Serialize(qoBitStream& stream, const qoFontMetadata& metadata, uint32_t size)
{
    WriteFileHeader(stream, kMagic, kFontMetadataVersion, size);
    stream.WriteUInt(metadata.pixelSize, 32);
    stream.WriteUInt(metadata.ascent, 32);
    stream.WriteUInt(metadata.glyphs.size(), 32);
    for (const auto& [code, ordinal] : metadata.glyphs)
    {
        stream.WriteUInt(code, 32);
        stream.WriteUInt(ordinal, 32);
    }
    stream.WriteUInt(metadata.advances.size(), 32);
    for (const auto& [code, advance] : metadata.advances)
    {
        stream.WriteUInt(code, 32);
        stream.WriteUInt(advance, 32);
    }
    stream.WriteUInt(0, 32);
}

// Reads count pairs, refusing a count the remaining bits cannot hold.
bool ReadPairs(qoBitStream& stream, std::map<uint32_t, uint32_t>& pairs)
{
    const uint32_t count = stream.ReadU32();
    // Each pair is two 32-bit words, so a count of 1000 needs 64000 bits left; a larger count
    // fails before any pair is read.
    if (stream.Failed() || uint64_t{count} * 64 > stream.BitsLeft())
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t code = stream.ReadU32();
        // Pairs merge into whatever the map already holds, and a repeated code keeps its last
        // value.
        pairs[code] = stream.ReadU32();
    }
    return !stream.Failed();
}
} // namespace

std::vector<uint8_t> WriteFontMetadata(const qoFontMetadata& metadata)
{
    qoBitStream stream;
    stream.BeginMeasure();
    Serialize(stream, metadata, 0);
    const uint32_t bytes = stream.GetBytesUsed();
    if (!stream.Allocate(bytes))
        return {};
    std::memset(stream.GetData(), 0, bytes);
    Serialize(stream, metadata, bytes);
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + bytes);
}

bool ReadFontMetadata(qoFontMetadata& metadata, const uint8_t* bytes, size_t size)
{
    qoBitStream stream;
    // A longer block is read only up to the stream's maximum byte count.
    stream.Attach(bytes, static_cast<uint32_t>(std::min<size_t>(size, qoBitStream::kMaxBytes)));
    if (!ReadMagic(stream, kMagic))
    {
        debugStream << "Font meta data invalid!\n";
        return false;
    }
    const uint16_t version = stream.ReadU16();
    // The header's block size is skipped; the length given to Attach bounds the reading.
    stream.ReadU32();
    metadata.pixelSize = stream.ReadU32();
    // Version 1 blocks have no ascent field, so the ascent keeps its earlier value.
    if (version > 1)
        metadata.ascent = stream.ReadU32();
    // Pixel size and ascent are already stored if a pair count fails, and a failed glyph map skips
    // the advances.
    const bool ok = ReadPairs(stream, metadata.glyphs) && ReadPairs(stream, metadata.advances);
    stream.ReadU32();
    if (!ok)
        debugStream << "Font meta data invalid!\n";
    return ok;
}

void SerializeFontMetadata(const qoFontMetadata& metadata)
{
    if (metadata.sprite != nullptr)
        metadata.sprite->extraData = WriteFontMetadata(metadata);
}

std::unique_ptr<qoFontMetadata> ReadFontMetadataForBuilder(Sprite* sprite)
{
    auto metadata = std::make_unique<qoFontMetadata>();
    metadata->sprite = sprite;
    if (sprite != nullptr && !sprite->extraData.empty())
        ReadFontMetadata(*metadata, sprite->extraData.data(), sprite->extraData.size());
    return metadata;
}
