/*
 * Reads, writes and holds sprite set files: a 26-byte header, then a sprite section and a page
 * section whose byte sizes the header gives. ReadSpriteSet checks the header, parses each sprite
 * with ReadSprite, registers it through SpriteSet::AddSprite, then loads the compressed pages. Any
 * broken rule clears the whole set through ClearSet. Writing goes through SerializeSpriteSet
 * twice: one pass measures both sections and one fills buffers of exactly that size. The header is
 * then built and the three parts are joined into one file.
 */
#include "graphics/sprite_set.h"

#include "core/bit_stream.h"
#include "core/debug_stream.h"
#include "core/file_magic.h"
#include "core/memory_pool.h"
#include "core/path_safety.h"
#include "core/whole_file.h"
#include "graphics/sprite_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace
{
// Six bytes with no terminator, matching the first six of the 26 header bytes: 6 magic, six 16-bit
// words (12), and two 32-bit section sizes (8).
constexpr char kMagic[6] = {'V', 'X', '_', 'S', 'P', 'R'};
// One frame record on disk: 2+2 bytes of numbers, two 8-byte rectangles, 4 for the first piece, 2
// for the piece count and 1 for the flag, so 27 bytes or 216 bits.
constexpr uint32_t kFrameBits = 216;
// One piece record: 2 for the page, four 1-byte edges and two 2-byte offsets, so 10 bytes or 80
// bits.
constexpr uint32_t kPieceBits = 80;
// Far above any real set; keeps a damaged header from asking for absurd reservations.
constexpr uint32_t kMaxSpritesPerSet = 0xFFFF;

std::string SpriteSetPath(const std::string& name)
{
    return "content/sprites/" + name;
}

// Byte-aligned block copy out of a section; fails the stream when the block does not fit.
bool ReadBytes(qoBitStream& stream, void* destination, uint32_t count)
{
    // A zero-length copy writes nothing and only reports whether the stream had already failed.
    if (count == 0)
        return !stream.Failed();
    // The copy uses raw byte addressing, so it needs the stream on a byte boundary; the 64-bit
    // product keeps a huge count from wrapping past the space check.
    if (stream.GetPosition() % 8 != 0 || stream.BitsLeft() < uint64_t{count} * 8)
    {
        stream.SetFailed();
        return false;
    }
    std::memcpy(destination, static_cast<const qoBitStream&>(stream).GetData() + stream.GetPosition() / 8,
                count);
    stream.SetPosition(stream.GetPosition() + count * 8);
    return true;
}

void WriteBytes(qoBitStream& stream, const void* source, uint32_t count)
{
    const auto* bytes = static_cast<const uint8_t*>(source);
    for (uint32_t i = 0; i < count; ++i)
        stream.WriteUInt(bytes[i], 8);
}

void WriteRect(qoBitStream& stream, const SpriteRect16& r)
{
    // Signed edges are stored as their 16-bit two's-complement pattern; ReadRect casts them back
    // to int16_t.
    stream.WriteUInt(static_cast<uint16_t>(r.top), 16);
    stream.WriteUInt(static_cast<uint16_t>(r.left), 16);
    stream.WriteUInt(static_cast<uint16_t>(r.bottom), 16);
    stream.WriteUInt(static_cast<uint16_t>(r.right), 16);
}

SpriteRect16 ReadRect(qoBitStream& stream)
{
    SpriteRect16 r;
    r.top = static_cast<int16_t>(stream.ReadU16());
    r.left = static_cast<int16_t>(stream.ReadU16());
    r.bottom = static_cast<int16_t>(stream.ReadU16());
    r.right = static_cast<int16_t>(stream.ReadU16());
    return r;
}

// Reads one sprite; null when the record breaks a rule.
std::unique_ptr<Sprite> ReadSprite(qoBitStream& stream, uint32_t pageCount)
{
    // 256 bytes cover any 8-bit length, but only lengths up to kMaxName are ever copied in.
    char name[256];
    const uint32_t nameLength = stream.ReadU8();
    if (nameLength > Sprite::kMaxName || !ReadBytes(stream, name, nameLength))
        return nullptr;
    char path[256];
    const uint32_t pathLength = stream.ReadU8();
    if (pathLength > Sprite::kMaxSourcePath || !ReadBytes(stream, path, pathLength))
        return nullptr;
    // The extra block is checked against the remaining bits before the vector is sized. A damaged
    // length therefore fails here and never triggers a large allocation.
    const uint32_t extraSize = stream.ReadU32();
    if (uint64_t{extraSize} * 8 > stream.BitsLeft())
        return nullptr;
    std::vector<uint8_t> extra(extraSize);
    if (!ReadBytes(stream, extra.data(), extraSize))
        return nullptr;
    const uint32_t frameCount = stream.ReadU16();
    const uint32_t pieceCount = stream.ReadU16();
    const int16_t x = static_cast<int16_t>(stream.ReadU16());
    const int16_t y = static_cast<int16_t>(stream.ReadU16());
    const uint16_t fileWord = stream.ReadU16();
    const uint8_t paletteCount = stream.ReadU8();
    // Fixed-size frame and piece records must all fit in what is left, so CreateSprite never sizes
    // vectors from counts that the data cannot back.
    if (stream.Failed() ||
        uint64_t{frameCount} * kFrameBits + uint64_t{pieceCount} * kPieceBits > stream.BitsLeft())
        return nullptr;
    // Frame lookups divide by the palette count and index palette x length + frame.
    if (paletteCount == 0 || (frameCount > 0 && paletteCount > frameCount))
        return nullptr;

    std::unique_ptr<Sprite> sprite = CreateSprite(frameCount, pieceCount);
    for (SpriteFrame& f : sprite->frames)
    {
        f.frameNumber = stream.ReadU16();
        f.stamp = stream.ReadU16();
        f.bounds = ReadRect(stream);
        f.sheet = ReadRect(stream);
        f.firstPiece = stream.ReadU32();
        f.pieceCount = stream.ReadU16();
        f.translucent = stream.ReadU8();
        // The frame's piece range must lie inside this sprite's own pieces. The sum is widened so
        // a first piece near 2^32 cannot wrap.
        if (uint64_t{f.firstPiece} + f.pieceCount > pieceCount)
            return nullptr;
    }
    for (SpritePiece& p : sprite->pieces)
    {
        p.page = stream.ReadU16();
        p.top = stream.ReadU8();
        p.left = stream.ReadU8();
        p.bottom = stream.ReadU8();
        p.right = stream.ReadU8();
        p.x = static_cast<int16_t>(stream.ReadU16());
        p.y = static_cast<int16_t>(stream.ReadU16());
        // The page count comes from the header, because pages are read only after every sprite.
        if (p.page >= pageCount)
            return nullptr;
    }
    // Fields are copied into the sprite only after the final failure check, so a sprite that is
    // returned never holds data from a failed read.
    if (stream.Failed())
        return nullptr;
    sprite->name.assign(name, nameLength);
    sprite->sourcePath.assign(path, pathLength);
    sprite->extraData = std::move(extra);
    sprite->x = x;
    sprite->y = y;
    sprite->fileWord = fileWord;
    sprite->paletteCount = paletteCount;
    return sprite;
}

bool ReadPages(SpriteSet& set, qoBitStream& stream, uint32_t pageCount)
{
    // Reserving is bounded because the caller has already checked pageCount against the section
    // size.
    set.pages.reserve(pageCount);
    for (uint32_t i = 0; i < pageCount; ++i)
    {
        const uint8_t x = stream.ReadU8();
        const uint8_t y = stream.ReadU8();
        const uint32_t size = stream.ReadU32();
        // The size check comes before PoolAlloc, so the pool is never asked for more than the
        // section still holds.
        if (stream.Failed() || uint64_t{size} * 8 > stream.BitsLeft())
            return false;
        uint8_t* data = nullptr;
        if (size != 0)
        {
            data = static_cast<uint8_t*>(PoolAlloc(size));
            if (data == nullptr)
                return false;
            // A failed copy is not checked here. The buffer is still handed to the set, so
            // ClearSet frees it, and the stream's failed state makes the final return false.
            ReadBytes(stream, data, size);
        }
        set.AddPage(x, y, data, size);
    }
    return !stream.Failed();
}

// Counts above 65535 are written as 65535. The write loops use the same clamped value, so the
// count and the records stay in step.
uint16_t Clamp16(size_t value)
{
    return static_cast<uint16_t>(std::min<size_t>(value, 0xFFFF));
}

// Writes both sections; run once measuring and once for real.
void SerializeSpriteSet(const SpriteSet& set, qoBitStream& sprites, qoBitStream& pages)
{
    // The reader rejects names longer than kMaxName and paths longer than kMaxSourcePath, so
    // longer ones are cut here to stay readable.
    const uint32_t spriteCount = Clamp16(set.sprites.size());
    for (uint32_t i = 0; i < spriteCount; ++i)
    {
        const Sprite& s = *set.sprites[i];
        const size_t nameLength = std::min(s.name.size(), Sprite::kMaxName);
        sprites.WriteUInt(nameLength, 8);
        WriteBytes(sprites, s.name.data(), static_cast<uint32_t>(nameLength));
        const size_t pathLength = std::min(s.sourcePath.size(), Sprite::kMaxSourcePath);
        sprites.WriteUInt(pathLength, 8);
        WriteBytes(sprites, s.sourcePath.data(), static_cast<uint32_t>(pathLength));
        sprites.WriteUInt(s.extraData.size(), 32);
        WriteBytes(sprites, s.extraData.data(), static_cast<uint32_t>(s.extraData.size()));
        const uint32_t frameCount = Clamp16(s.frames.size());
        const uint32_t pieceCount = Clamp16(s.pieces.size());
        sprites.WriteUInt(frameCount, 16);
        sprites.WriteUInt(pieceCount, 16);
        // Sprite positions are int32_t but stored in 16 bits; values outside the int16 range are
        // pinned to its ends.
        sprites.WriteUInt(static_cast<uint16_t>(std::clamp<int32_t>(s.x, INT16_MIN, INT16_MAX)), 16);
        sprites.WriteUInt(static_cast<uint16_t>(std::clamp<int32_t>(s.y, INT16_MIN, INT16_MAX)), 16);
        sprites.WriteUInt(s.fileWord, 16);
        sprites.WriteUInt(s.paletteCount, 8);
        for (uint32_t f = 0; f < frameCount; ++f)
        {
            const SpriteFrame& frame = s.frames[f];
            sprites.WriteUInt(frame.frameNumber, 16);
            sprites.WriteUInt(frame.stamp, 16);
            WriteRect(sprites, frame.bounds);
            WriteRect(sprites, frame.sheet);
            sprites.WriteUInt(frame.firstPiece, 32);
            sprites.WriteUInt(frame.pieceCount, 16);
            sprites.WriteUInt(frame.translucent, 8);
        }
        for (uint32_t p = 0; p < pieceCount; ++p)
        {
            const SpritePiece& piece = s.pieces[p];
            sprites.WriteUInt(piece.page, 16);
            sprites.WriteUInt(piece.top, 8);
            sprites.WriteUInt(piece.left, 8);
            sprites.WriteUInt(piece.bottom, 8);
            sprites.WriteUInt(piece.right, 8);
            sprites.WriteUInt(static_cast<uint16_t>(piece.x), 16);
            sprites.WriteUInt(static_cast<uint16_t>(piece.y), 16);
        }
    }
    // Page records go to the second stream, so the page section follows all sprites in the file.
    const uint32_t pageCount = Clamp16(set.pages.size());
    for (uint32_t i = 0; i < pageCount; ++i)
    {
        const VirtualTexturePage& page = set.pages[i];
        pages.WriteUInt(page.x, 8);
        pages.WriteUInt(page.y, 8);
        pages.WriteUInt(page.size, 32);
        WriteBytes(pages, page.data, page.size);
    }
}
} // namespace

const SpriteFrame* Sprite::GetFrame(uint32_t frame, uint32_t palette) const
{
    // Worked example: 10 frames with 3 palettes gives length 3. GetFrame(5, 7) clamps to frame 2
    // and palette 2 and returns entry 2 x 3 + 2 = 8.
    const uint32_t length = AnimationLength();
    if (length == 0)
        return nullptr;
    frame = std::min(frame, length - 1);
    // The reader never yields a palette count of 0. If one were set in memory, AnimationLength
    // would be 0 and the early return above avoids the underflow.
    palette = std::min<uint32_t>(palette, paletteCount - 1u);
    return &frames[palette * length + frame];
}

const SpriteFrame* Sprite::GetFrameByIndex(uint32_t index) const
{
    if (frames.empty())
        return nullptr;
    return &frames[std::min<size_t>(index, frames.size() - 1)];
}

std::unique_ptr<Sprite> CreateSprite(uint32_t frameCount, uint32_t pieceCount)
{
    auto sprite = std::make_unique<Sprite>();
    sprite->frames.resize(frameCount);
    sprite->pieces.resize(pieceCount);
    return sprite;
}

// The manager may be null. AddSprite and ClearSet then skip registration and free page data
// directly.
SpriteSet::SpriteSet(qoSpriteManager* owner, uint32_t setId, std::string setName)
    : id(setId), name(std::move(setName)), manager(owner)
{
}

SpriteSet::~SpriteSet()
{
    // Clearing in the destructor unregisters every sprite from the manager before the set's memory
    // goes away.
    ClearSet(*this);
}

Sprite* SpriteSet::FindSprite(const std::string& spriteName) const
{
    const auto it = nameMap.find(spriteName);
    // Map values are 1-based, hence the - 1. A later sprite with the same name overwrites the
    // entry, so the earlier one stays in sprites but can no longer be found by name.
    return it == nameMap.end() ? nullptr : sprites[it->second - 1].get();
}

uint32_t SpriteSet::CountTileSprites() const
{
    uint32_t count = 0;
    for (const auto& sprite : sprites)
        if (sprite->name.compare(0, 4, "tile") == 0)
            ++count;
    return count;
}

void SpriteSet::GetPageBounds(int32_t& top, int32_t& left, int32_t& bottom, int32_t& right) const
{
    top = left = bottom = right = 0;
    for (const VirtualTexturePage& page : pages)
    {
        bottom = std::max<int32_t>(bottom, page.y);
        right = std::max<int32_t>(right, page.x);
    }
}

void SpriteSet::SetVirtualOrigin(uint16_t x, uint16_t y)
{
    virtualX = x;
    virtualY = y;
}

bool SpriteSet::AddSprite(std::unique_ptr<Sprite> sprite)
{
    // Registration comes first. When the manager refuses, the unique_ptr drops the sprite and the
    // set stays unchanged.
    if (manager != nullptr && manager->RegisterSprite(sprite.get()) == 0)
        return false;
    sprite->set = this;
    sprites.push_back(std::move(sprite));
    // The map takes the new size, which is the 1-based position of the sprite just appended.
    nameMap[sprites.back()->name] = static_cast<uint32_t>(sprites.size());
    return true;
}

void SpriteSet::AddPage(uint8_t x, uint8_t y, uint8_t* data, uint32_t size)
{
    VirtualTexturePage page;
    page.x = x;
    page.y = y;
    page.data = data;
    page.size = size;
    pages.push_back(page);
}

void ClearSet(SpriteSet& set)
{
    // The manager is told before any sprite is unregistered, so it still sees the set's full
    // contents.
    if (set.manager != nullptr)
        set.manager->OnSetCleared(set);
    for (auto& sprite : set.sprites)
        if (set.manager != nullptr)
            set.manager->UnregisterSprite(sprite.get());
    // Clearing the vector destroys the sprites, which is safe only because each one was
    // unregistered just above.
    set.sprites.clear();
    set.nameMap.clear();
    for (VirtualTexturePage& page : set.pages)
    {
        // Cells may still be unpacking this data on the main thread; the manager frees it once they
        // have been emptied.
        if (set.manager != nullptr)
            set.manager->RetirePageData(page.data);
        else
            PoolFree(page.data);
    }
    set.pages.clear();
    set.virtualX = 0;
    set.virtualY = 0;
}

bool ReadSpriteSet(SpriteSet& set, const uint8_t* bytes, size_t size)
{
    // State becomes 1 on every path, success or failure, so a set whose file failed still counts
    // as read.
    set.state = 1;
    const std::string openFailed = "Could not open sprite set " + set.name + "\n";
    if (size < kSpriteSetHeaderBytes || size > qoBitStream::kMaxBytes)
    {
        debugStream << openFailed;
        return false;
    }
    qoBitStream header;
    // The header stream sees only the 26 header bytes, so its reads cannot run into the sections.
    header.Attach(bytes, kSpriteSetHeaderBytes);
    // Every header field is read before any check, because the sizes are needed whatever the
    // outcome.
    const bool magicMatches = ReadMagic(header, kMagic);
    const uint16_t version = header.ReadU16();
    const uint32_t spriteCount = header.ReadU16();
    const uint32_t pageCount = header.ReadU16();
    // Three header words are skipped unchecked. EncodeSpriteSet fills them with fixed values.
    header.ReadU16();
    header.ReadU16();
    header.ReadU16();
    const uint32_t spriteBytes = header.ReadU32();
    const uint32_t pageBytes = header.ReadU32();
    if (!magicMatches)
    {
        debugStream << openFailed;
        return false;
    }
    if (version != kSpriteSetVersion)
    {
        debugStream << "Sprite set \"" << set.name << "\" file format out of date, rebuilding...\n";
        return false;
    }
    // The sum is 64-bit so two large section sizes cannot wrap below the file size. Both sections
    // must lie inside the file, though extra bytes after them are allowed.
    if (uint64_t{kSpriteSetHeaderBytes} + spriteBytes + pageBytes > size || spriteCount > kMaxSpritesPerSet)
    {
        debugStream << openFailed;
        return false;
    }

    qoBitStream spriteSection;
    spriteSection.Attach(bytes + kSpriteSetHeaderBytes, spriteBytes);
    bool ok = true;
    // Every sprite record is at least 17 bytes, so bytes / 12 + 1 covers every sprite the section
    // can hold. A damaged count therefore cannot make the reservation larger than the data
    // supports.
    set.sprites.reserve(std::min<uint64_t>(spriteCount, spriteBytes / 12 + 1));
    for (uint32_t i = 0; i < spriteCount && ok; ++i)
    {
        std::unique_ptr<Sprite> sprite = ReadSprite(spriteSection, pageCount);
        // Reading stops at the first bad record or the first sprite the manager refuses.
        ok = sprite != nullptr && set.AddSprite(std::move(sprite));
    }
    if (ok)
    {
        qoBitStream pageSection;
        pageSection.Attach(bytes + kSpriteSetHeaderBytes + spriteBytes, pageBytes);
        // Each page record takes at least 6 bytes, which bounds the count by the section's size.
        ok = uint64_t{pageCount} * 48 <= pageSection.BitsLeft() && ReadPages(set, pageSection, pageCount);
    }
    if (!ok)
    {
        // Sprites already registered and pages already taken over are released here, so a failed
        // read leaves an empty set.
        ClearSet(set);
        set.state = 1;
        debugStream << openFailed;
        return false;
    }
    return true;
}

void OpenSpriteSet(SpriteSet& set)
{
    std::ifstream in;
    // An unsafe name leaves the stream closed, so it gets the same message as a missing file.
    if (IsSafeFileName(set.name))
        in.open(SpriteSetPath(set.name), std::ios::binary);
    if (!in.is_open())
    {
        set.state = 1;
        debugStream << "Could not open sprite set " << set.name << "\n";
        return;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A failed parse reports through ReadSpriteSet's own messages; the result is not used here.
    ReadSpriteSet(set, bytes.data(), bytes.size());
}

std::vector<uint8_t> EncodeSpriteSet(const SpriteSet& set)
{
    qoBitStream sprites;
    qoBitStream pages;
    // Measuring streams only count bits. The byte totals they return size the real buffers for the
    // second pass.
    sprites.BeginMeasure();
    pages.BeginMeasure();
    SerializeSpriteSet(set, sprites, pages);
    const uint32_t spriteBytes = sprites.GetBytesUsed();
    const uint32_t pageBytes = pages.GetBytesUsed();
    // An empty result means "write nothing". Here it comes when either section measures zero
    // bytes, which includes a set with no pages.
    if (spriteBytes == 0 || pageBytes == 0)
        return {};
    if (!sprites.Allocate(spriteBytes) || !pages.Allocate(pageBytes))
        return {};
    SerializeSpriteSet(set, sprites, pages);

    // The header order must match ReadSpriteSet: magic, version, sprite count, page count, three
    // fixed words, then the two section sizes.
    qoBitStream header(kSpriteSetHeaderBytes);
    WriteMagic(header, kMagic);
    header.WriteUInt(kSpriteSetVersion, 16);
    // These counts use the same clamp as SerializeSpriteSet, so the header count matches the
    // number of records written.
    header.WriteUInt(Clamp16(set.sprites.size()), 16);
    header.WriteUInt(Clamp16(set.pages.size()), 16);
    header.WriteUInt(100, 16);
    header.WriteUInt(1, 16);
    header.WriteUInt(0, 16);
    header.WriteUInt(spriteBytes, 32);
    header.WriteUInt(pageBytes, 32);

    std::vector<uint8_t> file;
    file.reserve(size_t{kSpriteSetHeaderBytes} + spriteBytes + pageBytes);
    const auto append = [&file](const qoBitStream& s, uint32_t n)
    { file.insert(file.end(), s.GetData(), s.GetData() + n); };
    append(header, kSpriteSetHeaderBytes);
    append(sprites, spriteBytes);
    append(pages, pageBytes);
    return file;
}

void WriteSpriteSet(const SpriteSet& set)
{
    const std::vector<uint8_t> file = EncodeSpriteSet(set);
    if (file.empty())
        return;
    if (!IsSafeFileName(set.name))
    {
        debugStream << "Error writing sprite set: " << set.name << "\n";
        return;
    }
    std::error_code error;
    // The error_code overload does not throw. A folder that cannot be made shows up as a failed
    // save below.
    std::filesystem::create_directories("content/sprites", error);
    if (!SaveFileAtomically(SpriteSetPath(set.name), file.data(), file.size()))
        debugStream << "Error writing sprite set: " << set.name << "\n";
}
