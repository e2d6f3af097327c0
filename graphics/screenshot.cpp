/*
 * Shows PNG screenshots in the page tiles of a sprite set's "dummy_icon" frames. Build records
 * each frame's pieces, their pages and copies of those pages. Set decodes a picture, cuts one
 * deflated page-sized tile per piece and queues it as a change. ApplyPending later swaps those
 * tiles into the pages and invalidates them in every sprite buffer. Drop puts the saved pages
 * back. mutex_ guards slots_, pending_ and editor_, while decoding and deflating run outside it.
 * LoadScreenshotFile reads a picture stored after a 48-byte file header and passes it to the
 * manager.
 */
#include "graphics/screenshot.h"

#include "core/debug_stream.h"
#include "core/deflate.h"
#include "core/memory_pool.h"
#include "graphics/image.h"
#include "graphics/png.h"
#include "graphics/sprite_buffer.h"
#include "graphics/sprite_manager.h"

#include <cstdio>
#include <cstring>

namespace
{
// Little-endian: bytes {0x2C, 0x00} with count 2 give 44.
uint32_t ReadLe(const uint8_t* bytes, int count)
{
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}
} // namespace

ScreenshotSlots::~ScreenshotSlots()
{
    // Changes never applied still own their deflated tiles.
    for (Change& change : pending_)
        FreeChange(change);
}

void ScreenshotSlots::FreeChange(Change& change)
{
    for (uint8_t*& data : change.data)
    {
        PoolFree(data);
        // Nulled so the change no longer points at freed tiles.
        data = nullptr;
    }
}

uint32_t ScreenshotSlots::SlotCount() const
{
    std::lock_guard lock(mutex_);
    return static_cast<uint32_t>(slots_.size());
}

void ScreenshotSlots::Drop(const SpriteSet& set)
{
    std::lock_guard lock(mutex_);
    // Only the set the slots were built on. Any other set leaves everything as it is.
    if (editor_ != &set)
        return;
    // Put the default pages back so the set frees what it loaded; screenshot tiles go with them.
    for (const Slot& slot : slots_)
        for (uint32_t j = 0; j < kTiles; ++j)
        {
            VirtualTexturePage& page = editor_->pages[slot.pages[j]];
            // A page differs from its saved copy only where a screenshot tile was put in.
            if (page.data != slot.saved[j].data)
            {
                // The main thread may still be unpacking it.
                manager_->RetirePageData(page.data);
                page = slot.saved[j];
            }
        }
    slots_.clear();
    for (Change& change : pending_)
        FreeChange(change);
    pending_.clear();
    editor_ = nullptr;
}

void ScreenshotSlots::Build(SpriteSet* editor)
{
    // Drop takes the lock itself and std::mutex is not recursive, so it runs before the lock here.
    if (editor_ != nullptr)
        Drop(*editor_);
    std::lock_guard lock(mutex_);
    editor_ = editor;
    if (editor == nullptr)
        return;
    const Sprite* icon = editor->FindSprite("dummy_icon");
    if (icon == nullptr)
        return;
    for (uint32_t n = 0; n < kSlots; ++n)
    {
        const SpriteFrame* frame = icon->GetFrame(n, 0);
        // Widened so firstPiece + kTiles cannot wrap. The first missing or short frame ends the
        // scan, so slots run from 0 without gaps.
        if (frame == nullptr || uint64_t{frame->firstPiece} + kTiles > icon->pieces.size())
            break;
        Slot slot;
        bool ok = true;
        for (uint32_t j = 0; j < kTiles && ok; ++j)
        {
            const SpritePiece& piece = icon->pieces[frame->firstPiece + j];
            ok = piece.page < editor->pages.size();
            if (!ok)
                break;
            slot.pieces[j] = piece;
            slot.pages[j] = piece.page;
            // The saved page is what Drop and ApplyPending restore.
            slot.saved[j] = editor->pages[piece.page];
        }
        if (!ok)
            break;
        slots_.push_back(slot);
    }
}

void ScreenshotSlots::Set(const uint8_t* png, uint32_t size, uint32_t slotIndex)
{
    if (slotIndex >= kSlots)
        return;
    std::array<SpritePiece, kTiles> pieces;
    {
        std::lock_guard lock(mutex_);
        if (slotIndex >= slots_.size())
            return;
        // Pieces are copied out so that decoding and deflating run without the lock.
        pieces = slots_[slotIndex].pieces;
    }
    Change change;
    change.slot = slotIndex;
    qoImage picture;
    if (png != nullptr && LoadPngFromMemory(picture, png, size) == 1)
    {
        change.restore = false;
        qoImage tile;
        tile.Create(kPageSize, kPageSize);
        for (uint32_t j = 0; j < kTiles && !change.restore; ++j)
        {
            tile.Clear();
            // kOffsetX and kOffsetY shift the piece's place into the picture.
            const int32_t x = pieces[j].x + kOffsetX;
            const int32_t y = pieces[j].y + kOffsetY;
            tile.Blit(
                picture,
                ImageRect{y, x, y + static_cast<int32_t>(kPageSize), x + static_cast<int32_t>(kPageSize)}, 0,
                0);
            // A kPageSize square from the picture, deflated at level 1 into pool memory, with its
            // size written to change.sizes[j].
            change.data[j] = DeflateToPool(tile.Pixels(), tile.ByteSize(), 1, change.sizes[j]);
            if (change.data[j] == nullptr)
            {
                FreeChange(change);
                // One failed tile frees those already made and turns the change into a restore,
                // which also ends the loop.
                change.restore = true;
            }
        }
    }
    std::lock_guard lock(mutex_);
    // The latest request for a slot wins.
    for (Change& queued : pending_)
        if (queued.slot == slotIndex)
        {
            // The replaced change's tiles are freed before it is overwritten.
            FreeChange(queued);
            queued = change;
            return;
        }
    pending_.push_back(change);
}

void ScreenshotSlots::ApplyPending()
{
    std::lock_guard lock(mutex_);
    for (Change& change : pending_)
    {
        // A change for a dropped set, or for a slot past those built, is freed and has no effect.
        if (editor_ == nullptr || change.slot >= slots_.size())
        {
            FreeChange(change);
            continue;
        }
        const Slot& slot = slots_[change.slot];
        for (uint32_t j = 0; j < kTiles; ++j)
        {
            const uint32_t pageIndex = slot.pages[j];
            VirtualTexturePage& page = editor_->pages[pageIndex];
            if (page.data != slot.saved[j].data)
                PoolFree(page.data);
            page = slot.saved[j];
            if (!change.restore)
            {
                page.data = change.data[j];
                page.size = change.sizes[j];
                // The page now owns the tile, so the change gives it up.
                change.data[j] = nullptr;
            }
        }
        // Refill only once every tile is in place: a page may serve more than one tile.
        for (uint32_t j = 0; j < kTiles; ++j)
            manager_->ForEachSpriteBuffer(
                [&](qoSpriteBuffer& buffer)
                { buffer.InvalidatePage(slot.pages[j], editor_->pages[slot.pages[j]], editor_); });
    }
    pending_.clear();
}

void LoadScreenshotFile(qoSpriteManager& manager, const std::string& path, uint32_t slot)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        manager.SetScreenshot(nullptr, 0, slot);
        debugStream << "Load screenshot: Failed to open file " << path << "\n";
        return;
    }
    std::vector<uint8_t> picture;
    uint8_t header[48];
    bool ok = false;
    if (std::fseek(file, 0, SEEK_END) == 0)
    {
        const long fileSize = std::ftell(file);
        std::rewind(file);
        // Bytes 6-7 hold a version word and bytes 44-47 the picture's size; the picture follows
        // the header.
        if (fileSize > 48 && std::fread(header, 1, 48, file) == 48)
        {
            const uint32_t version = ReadLe(header + 6, 2);
            const uint64_t size = ReadLe(header + 44, 4);
            // The picture must end before the file does: with fileSize 1000, a size of 951 passes
            // (999 < 1000) and 952 fails.
            if (version >= 44 && 48 + size < static_cast<uint64_t>(fileSize))
            {
                picture.resize(size);
                ok = std::fread(picture.data(), 1, size, file) == size;
            }
        }
    }
    std::fclose(file);
    if (ok)
    {
        manager.SetScreenshot(picture.data(), static_cast<uint32_t>(picture.size()), slot);
        return;
    }
    // On any failure the slot gets no picture.
    manager.SetScreenshot(nullptr, 0, slot);
    debugStream << "Unable to load screenshot from " << path << "\n";
}
