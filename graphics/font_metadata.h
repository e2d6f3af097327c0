#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class Sprite;

// One font at one pixel size: which glyph frame draws each character, and how far it advances.
struct qoFontMetadata
{
    Sprite* sprite = nullptr; // in the "fonts" set; null until built or found
    uint32_t pixelSize = 0;
    uint32_t ascent = 0;
    std::map<uint32_t, uint32_t> glyphs;   // character code -> glyph ordinal (frame)
    std::map<uint32_t, uint32_t> advances; // character code -> advance in pixels
};

inline constexpr uint16_t kFontMetadataVersion = 2;

// The VX_FMD block of a font.
std::vector<uint8_t> WriteFontMetadata(const qoFontMetadata& metadata);
// Fills the maps, pixel size and ascent from a block; a block that is not VX_FMD leaves them as they
// were and logs "Font meta data invalid!". Counts beyond what the block holds stop the reading.
bool ReadFontMetadata(qoFontMetadata& metadata, const uint8_t* bytes, size_t size);
// Stores the block as the metadata of the font's sprite, replacing what it held.
void SerializeFontMetadata(const qoFontMetadata& metadata);
// Metadata for a built sprite, read from the sprite's block when it has one.
std::unique_ptr<qoFontMetadata> ReadFontMetadataForBuilder(Sprite* sprite);
