#pragma once

#include "graphics/image.h"
#include "graphics/sprite_set.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class qoSpriteManager;

// Record kinds.
inline constexpr uint32_t kSpriteKindPlain = 0;
inline constexpr uint32_t kSpriteKindTile = 1;
inline constexpr uint32_t kSpriteKindFilth = 3;

// One frame while a set is being built.
struct SpriteLayout
{
    std::unique_ptr<qoImage> image;
    int32_t originX = 0;
    int32_t originY = 0;
    uint8_t translucent = 0;
    uint16_t stamp = 0;
    uint32_t frameNumber = 0;
    uint32_t palette = 1;
    ImageRect bounds;   // trimmed area grown by 2, in frame pixels (may reach outside the image)
    ImageRect sheet;    // place in the sprite's sheet
    ImageRect setSheet; // place in the set's sheet
    std::vector<SpritePiece> pieces;
};

// What an add operation stores. A record with supplied frames (glyphs, or a sprite kept from the set)
// skips the frame files.
struct SpriteRecord
{
    int32_t originX = 0;
    int32_t originY = 0;
    uint32_t testTranslucency = 0;
    uint32_t word = 1;
    uint32_t kind = kSpriteKindPlain;
    uint32_t forceLength = 0;
    std::string name;
    std::string path;

    bool supplied = false;
    std::vector<std::unique_ptr<SpriteLayout>> frames;
    uint32_t paletteCount = 1;
    std::vector<uint8_t> extraData;
};

struct SpriteBuildEntry
{
    SpriteRecord* record = nullptr;
    uint32_t paletteCount = 1;
    std::vector<std::unique_ptr<SpriteLayout>> frames;
    ImageRect sheet;       // {0, 0, height, width}
    int32_t placeLeft = 0; // in the set sheet
    int32_t placeTop = 0;
};

struct BuiltPage
{
    uint8_t x = 0;
    uint8_t y = 0;
    std::unique_ptr<qoImage> image;
};

// "content_src/sprites/" + path + name + palette part + frame number + ".png".
std::string SpriteFrameFileName(const std::string& path, const std::string& name, uint32_t palette,
                                uint32_t frame);
// The file's modification time folded into 16 bits; 0 when it cannot be read.
uint16_t SpriteFrameStamp(const std::string& fileName);

// Frames of one record in the order they are numbered. Returns the palette count.
uint32_t LoadPlainFrames(const SpriteRecord& record, std::vector<std::unique_ptr<SpriteLayout>>& frames);
uint32_t LoadTileFrames(const SpriteRecord& record, std::vector<std::unique_ptr<SpriteLayout>>& frames);
uint32_t LoadFilthFrames(const SpriteRecord& record, std::vector<std::unique_ptr<SpriteLayout>>& frames);

// The 1-pixel shifts that extend a tile's or a filth frame's edges into its margin.
std::vector<std::pair<int, int>> EdgeExtensionShifts(uint32_t kind, uint32_t frameNumber);

// Rebuilds one frame of a built sprite from its pieces and pages: an image of the frame's bounds, with
// the sprite's origin at (-bounds.left, -bounds.top). Pixels stay premultiplied. False when a page does
// not inflate.
bool ExtractSpriteFrame(const SpriteSet& set, const Sprite& sprite, uint32_t frameIndex, qoImage& out);

// Packs PNG frames under content_src/sprites/ into a sprite set and writes it.
class qoSpriteBuilder
{
public:
    qoSpriteBuilder(qoSpriteManager* manager, const std::string& setName);
    virtual ~qoSpriteBuilder();
    qoSpriteBuilder(const qoSpriteBuilder&) = delete;
    qoSpriteBuilder& operator=(const qoSpriteBuilder&) = delete;

    void AddRef() { ++refCount_; }
    void Release();

    void SetPath(const std::string& path) { path_ = path; }
    void Add(int32_t originX, int32_t originY, const std::string& name);
    void AddForceLength(int32_t originX, int32_t originY, const std::string& name, uint32_t length);
    void AddTile(int32_t number);
    void AddFilth();
    void AddRecord(std::unique_ptr<SpriteRecord> record);
    // Rebuilds when the set holds fewer sprites than there are records.
    void Build();
    // Empties the set and builds it from the records, then writes it unless told not to; false, with
    // the set and its file left as they were, when the frames could not be packed.
    bool BuildAll(bool writeSet = true);

    SpriteSet* Set() const { return set_; }
    const std::string& SetName() const { return setName_; }
    const std::vector<std::unique_ptr<SpriteRecord>>& Records() const { return records_; }
    uint32_t SheetWidth() const { return sheetWidth_; }
    uint32_t SheetHeight() const { return sheetHeight_; }

protected:
    std::vector<std::unique_ptr<SpriteRecord>> records_;
    qoSpriteManager* manager_;
    SpriteSet* set_ = nullptr;

private:
    bool LoadEntries();
    bool PackEntries();
    bool CutPages();
    void MakeSprites();
    void WritePagesAndDebugPicture();
    void Reset();

    uint32_t refCount_ = 1;
    std::string setName_;
    std::string path_;
    uint32_t cellSize_ = kPageCellSize;
    uint32_t border_ = 1;
    std::vector<SpriteBuildEntry> sprites_;
    uint32_t sheetWidth_ = 0;
    uint32_t sheetHeight_ = 0;
    std::vector<BuiltPage> pages_;
};
