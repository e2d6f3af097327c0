#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class qoSpriteManager;
class SpriteSet;

// One 100 x 100 cell of a packed sheet, stored with a 1-pixel border as a zlib stream of 102 x 102
// premultiplied 0xAARRGGBB words.
struct VirtualTexturePage
{
    uint32_t reserved = 0;
    uint8_t* data = nullptr; // memory pool; owned by the set
    uint32_t size = 0;
    uint8_t x = 0; // cell coordinates in the set's page grid
    uint8_t y = 0;
};

struct SpriteRect16
{
    int16_t top = 0;
    int16_t left = 0;
    int16_t bottom = 0;
    int16_t right = 0;
    bool operator==(const SpriteRect16&) const = default;
};

struct SpriteFrame
{
    uint16_t stamp = 0;
    uint16_t frameNumber = 0;
    SpriteRect16 bounds; // relative to the sprite's origin
    SpriteRect16 sheet;  // where the builder placed it; carried, never read
    uint16_t pieceCount = 0;
    uint32_t firstPiece = 0;
    uint8_t translucent = 0;
    bool operator==(const SpriteFrame&) const = default;
};

// A rectangle of one page drawn at an offset from the sprite's origin. Both offsets are signed: pieces
// left of or above the origin are ordinary.
struct SpritePiece
{
    uint16_t page = 0;
    uint8_t top = 0;
    uint8_t left = 0;
    uint8_t bottom = 0;
    uint8_t right = 0;
    int16_t x = 0;
    int16_t y = 0;
    bool operator==(const SpritePiece&) const = default;
};

class Sprite
{
public:
    static constexpr size_t kMaxName = 31;
    static constexpr size_t kMaxSourcePath = 47;

    std::string name;
    std::string sourcePath;
    SpriteSet* set = nullptr;
    std::vector<uint8_t> extraData;
    uint32_t globalIndex = 0;
    int32_t x = 0;
    int32_t y = 0;
    uint16_t runtime[2] = {0, 0};
    uint16_t fileWord = 0;
    uint8_t paletteCount = 1;
    // Palette by palette: frame f of palette p is entry p x AnimationLength() + f.
    std::vector<SpriteFrame> frames;
    std::vector<SpritePiece> pieces;
    // The set's virtual origin, copied by the virtual space builder.
    uint16_t virtualX = 0;
    uint16_t virtualY = 0;

    uint32_t AnimationLength() const { return paletteCount == 0 ? 0 : FrameCount() / paletteCount; }
    uint32_t FrameCount() const { return static_cast<uint32_t>(frames.size()); }
    uint32_t PieceCount() const { return static_cast<uint32_t>(pieces.size()); }
    // Clamped to the last animation frame and the last palette; null for a sprite without frames.
    const SpriteFrame* GetFrame(uint32_t frame, uint32_t palette) const;
    // Clamped to the last entry; null for a sprite without frames.
    const SpriteFrame* GetFrameByIndex(uint32_t index) const;
    const SpritePiece* GetPiece(uint32_t index) const
    {
        return index < pieces.size() ? &pieces[index] : nullptr;
    }
};

// Frames and pieces cleared, palette count 1.
std::unique_ptr<Sprite> CreateSprite(uint32_t frameCount, uint32_t pieceCount);

// One loaded sprite set: named sprites and the compressed pages they draw from.
class SpriteSet
{
public:
    SpriteSet(qoSpriteManager* manager, uint32_t id, std::string name);
    ~SpriteSet();
    SpriteSet(const SpriteSet&) = delete;
    SpriteSet& operator=(const SpriteSet&) = delete;

    uint8_t state = 0; // 1 once its file has been read
    uint32_t id;
    std::string name;
    qoSpriteManager* manager;
    std::vector<std::unique_ptr<Sprite>> sprites;
    std::map<std::string, uint32_t> nameMap; // 1-based position in sprites
    std::vector<VirtualTexturePage> pages;
    uint16_t virtualX = 0;
    uint16_t virtualY = 0;

    uint32_t SpriteCount() const { return static_cast<uint32_t>(sprites.size()); }
    uint32_t PageCount() const { return static_cast<uint32_t>(pages.size()); }
    Sprite* FindSprite(const std::string& spriteName) const;
    uint32_t CountTileSprites() const;
    // {top 0, left 0, bottom = largest page y, right = largest page x}, all 0 without pages.
    void GetPageBounds(int32_t& top, int32_t& left, int32_t& bottom, int32_t& right) const;
    VirtualTexturePage* GetPage(uint32_t index) { return index < pages.size() ? &pages[index] : nullptr; }
    void SetVirtualOrigin(uint16_t x, uint16_t y);

    // Registers the sprite in the manager's table and appends it under its name. False when the table
    // is full (the sprite is dropped).
    bool AddSprite(std::unique_ptr<Sprite> sprite);
    // Takes over a memory-pool buffer of compressed page data.
    void AddPage(uint8_t x, uint8_t y, uint8_t* data, uint32_t size);
};

// The file format's fixed values.
inline constexpr uint16_t kSpriteSetVersion = 44;
inline constexpr uint32_t kSpriteSetHeaderBytes = 26;
inline constexpr uint32_t kPageCellSize = 100;
inline constexpr uint32_t kPageSize = 102;

// Reads "content/sprites/" + name and parses it. Relative to the working folder.
void OpenSpriteSet(SpriteSet& set);
// Parses a whole file; a file that breaks any rule leaves the set empty with a message. Returns true
// when the set was filled.
bool ReadSpriteSet(SpriteSet& set, const uint8_t* bytes, size_t size);
// The file as bytes; empty when both sections would be empty.
std::vector<uint8_t> EncodeSpriteSet(const SpriteSet& set);
// Writes "content/sprites/" + name (through a temporary file); nothing is written for an empty set.
void WriteSpriteSet(const SpriteSet& set);
// Unregisters and frees every sprite, frees the pages, zeroes the counts and the virtual origin.
void ClearSet(SpriteSet& set);
