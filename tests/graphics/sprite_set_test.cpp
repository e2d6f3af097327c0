/*
 * Tests the sprite set file format and how the sprite manager loads, registers and unloads sets.
 * One helper builds a small set whose encoding is checked byte by byte. Another builds a richer
 * set used for round trips and for truncation and bit-flip sweeps. Files go under content/sprites
 * in a temporary working directory owned by the fixture. A failed load is expected to log one line
 * and leave an empty set registered under its name, with no sprites added to the manager's global
 * table.
 */
#include "graphics/sprite_set.h"

#include "core/memory_pool.h"
#include "graphics/sprite_manager.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Runs the callback with stderr captured and returns what it printed, so log lines can be compared
// exactly and kept out of the test output.
std::string CapturedLog(const std::function<void()>& run)
{
    testing::internal::CaptureStderr();
    run();
    return testing::internal::GetCapturedStderr();
}

// Page data handed to AddPage by these helpers comes from PoolAlloc, so the literal bytes are
// copied into a pool block of exactly their size.
uint8_t* PoolBytes(const Bytes& bytes)
{
    auto* data = static_cast<uint8_t*>(PoolAlloc(bytes.size()));
    std::memcpy(data, bytes.data(), bytes.size());
    return data;
}

// One sprite "ab" with a frame of one piece on one page: small enough to spell out byte by byte.
void FillSmallSet(SpriteSet& set)
{
    // One frame and one piece. The field values are chosen so each field's bytes can be told apart
    // in the expected record below.
    auto sprite = CreateSprite(1, 1);
    sprite->name = "ab";
    sprite->x = -3;
    sprite->y = 5;
    sprite->fileWord = 7;
    SpriteFrame& f = sprite->frames[0];
    // Two-byte values with different high and low bytes show the little-endian order: 0x0102 is
    // written as 2, 1.
    f.frameNumber = 0x0102;
    f.stamp = 0x0304;
    f.bounds = {-1, -2, 3, 4};
    f.sheet = {5, 6, 7, 8};
    f.firstPiece = 0;
    f.pieceCount = 1;
    f.translucent = 1;
    // The piece uses page 0, the only page added. The damage cases move it to page 1 to go out of
    // range.
    sprite->pieces[0] = SpritePiece{0, 1, 2, 99, 100, -2, -4};
    ASSERT_TRUE(set.AddSprite(std::move(sprite)));
    set.AddPage(3, 4, PoolBytes({0xAA, 0xBB}), 2);
}

// A richer set: several sprites with palettes, extra data, source paths and pages.
void FillRichSet(SpriteSet& set)
{
    // firstPiece i % 3 with pieceCount 2 ends at piece 2 + 2 = 4 at most, so every frame stays
    // inside the sprite's four pieces.
    for (int s = 0; s < 3; ++s)
    {
        auto sprite = CreateSprite(6, 4);
        sprite->name = "sprite" + std::to_string(s);
        sprite->sourcePath = "chars/" + sprite->name;
        sprite->extraData = {uint8_t(s), 9, 8};
        // Two palettes over six frames stays within the frame count. The damage cases test the
        // opposite with two palettes over one frame.
        sprite->paletteCount = 2;
        sprite->x = -100 * s;
        sprite->y = 30000;
        for (uint32_t i = 0; i < 6; ++i)
        {
            SpriteFrame& f = sprite->frames[i];
            f.frameNumber = uint16_t(i);
            f.stamp = uint16_t(1000 + i);
            f.bounds = {int16_t(-i), int16_t(-2 * i), int16_t(10 + i), int16_t(20 + i)};
            f.firstPiece = i % 3;
            f.pieceCount = 2;
            f.translucent = uint8_t(i & 1);
        }
        // Piece pages (s + p) % 4 stay below the four pages added after the loop.
        for (uint32_t p = 0; p < 4; ++p)
            sprite->pieces[p] =
                SpritePiece{uint16_t((s + p) % 4), 0, 0, 100, 100, int16_t(-50 + p), int16_t(-60)};
        ASSERT_TRUE(set.AddSprite(std::move(sprite)));
    }
    // Page p gets cell x p, cell y p / 2 and 5 + p bytes all equal to 0x10 * p, so the pages
    // differ in size as well as content.
    for (uint8_t p = 0; p < 4; ++p)
        set.AddPage(p, uint8_t(p / 2), PoolBytes(Bytes(5 + p, uint8_t(0x10 * p))), 5 + p);
}

// Compares two sets field by field and index by index, including the raw page bytes.
void ExpectSameSets(const SpriteSet& a, const SpriteSet& b)
{
    ASSERT_EQ(a.SpriteCount(), b.SpriteCount());
    ASSERT_EQ(a.PageCount(), b.PageCount());
    for (uint32_t i = 0; i < a.SpriteCount(); ++i)
    {
        const Sprite& x = *a.sprites[i];
        const Sprite& y = *b.sprites[i];
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.sourcePath, y.sourcePath);
        EXPECT_EQ(x.extraData, y.extraData);
        EXPECT_EQ(x.x, y.x);
        EXPECT_EQ(x.y, y.y);
        EXPECT_EQ(x.fileWord, y.fileWord);
        EXPECT_EQ(x.paletteCount, y.paletteCount);
        EXPECT_EQ(x.frames, y.frames);
        EXPECT_EQ(x.pieces, y.pieces);
        // FindSprite must return the very object held at that index in b, not just an equal
        // sprite.
        EXPECT_EQ(b.FindSprite(x.name), &y);
    }
    for (uint32_t p = 0; p < a.PageCount(); ++p)
    {
        EXPECT_EQ(a.pages[p].x, b.pages[p].x);
        EXPECT_EQ(a.pages[p].y, b.pages[p].y);
        ASSERT_EQ(a.pages[p].size, b.pages[p].size);
        EXPECT_EQ(Bytes(a.pages[p].data, a.pages[p].data + a.pages[p].size),
                  Bytes(b.pages[p].data, b.pages[p].data + b.pages[p].size));
    }
}

class SpriteSetFile : public testing::Test
{
protected:
    // dir_ is declared before cwd_, so the temporary directory exists before the working directory
    // moves into it. It is also destroyed only after the old working directory has been restored.
    SpriteSetFile() : cwd_(dir_.path()) {}
    void WriteFile(const std::string& name, const Bytes& bytes)
    {
        // The manager finds set files by name in this folder; LoadSpriteSet("rich") reads
        // content/sprites/rich.
        dir_.Write("content/sprites/" + name, std::string(bytes.begin(), bytes.end()));
    }
    // A manager made quietly (it looks for the file of the set "error").
    std::unique_ptr<qoSpriteManager> NewManager()
    {
        std::unique_ptr<qoSpriteManager> manager;
        CapturedLog([&] { manager = std::make_unique<qoSpriteManager>(nullptr); });
        return manager;
    }
    // Registered sprites besides the built-in error sprite.
    static uint32_t LiveSprites(const qoSpriteManager& manager)
    {
        uint32_t live = 0;
        // Starts at 1 because entry 0 holds the built-in error sprite.
        for (uint32_t i = 1; i < manager.SpriteTableCount(); ++i)
            live += manager.GetSprite(i) != nullptr;
        return live;
    }

    TempDir dir_;
    ScopedWorkingDir cwd_;
};

TEST_F(SpriteSetFile, HeaderAndRecordsAreLaidOutExactly)
{
    SpriteSet set(nullptr, 5, "small");
    FillSmallSet(set);
    const Bytes file = EncodeSpriteSet(set);
    // Sprite record size: 3 for the length byte plus "ab", 1 for the empty path length and 4 for
    // the extra-data size. Then 2 * 5 covers the two counts plus x, y and file word, two bytes
    // each, and 1 is the palette count. The frame takes 27 bytes and the piece 10.
    const uint32_t spriteBytes = 3 + 1 + 4 + 2 * 5 + 1 + 27 + 10;
    // Page record size: one byte each for x and y, a four-byte data size, and the two data bytes.
    const uint32_t pageBytes = 1 + 1 + 4 + 2;
    // 26-byte header. The version sits at offset 6, the sprite count at 8 and the page count at
    // 10. The sprite and page section sizes are four-byte little-endian values at 18 and 22. The
    // damage cases below patch these offsets.
    const Bytes header = {
        'V', 'X', '_', 'S',       'P', 'R', 44, 0, 1, 0, 1, 0, 100, 0, 1, 0, 0, 0, uint8_t(spriteBytes),
        0,   0,   0,   pageBytes, 0,   0,   0};
    ASSERT_EQ(file.size(), 26 + spriteBytes + pageBytes);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 26), header);
    const Bytes sprite = {
        2,    'a',  'b',  0,                                     // name, empty source path
        0,    0,    0,    0,                                     // extra data size
        1,    0,    1,    0,                                     // frame count, piece count
        0xFD, 0xFF, 5,    0,    7,  0,   1,                      // x -3, y 5, file word, palette count
        2,    1,    4,    3,                                     // frame number, stamp
        0xFF, 0xFF, 0xFE, 0xFF, 3,  0,   4,    0,                // bounds -1 -2 3 4
        5,    0,    6,    0,    7,  0,   8,    0,                // sheet rectangle
        0,    0,    0,    0,    1,  0,   1,                      // first piece, piece count, translucent
        0,    0,    1,    2,    99, 100, 0xFE, 0xFF, 0xFC, 0xFF, // page, rectangle, x -2, y -4
    };
    EXPECT_EQ(Bytes(file.begin() + 26, file.begin() + 26 + spriteBytes), sprite);
    // x 3, y 4, data size 2, then the raw data.
    EXPECT_EQ(Bytes(file.begin() + 26 + spriteBytes, file.end()), (Bytes{3, 4, 2, 0, 0, 0, 0xAA, 0xBB}));
}

TEST_F(SpriteSetFile, WrittenSetReadsBackThroughTheManager)
{
    auto writer = NewManager();
    SpriteSet original(writer.get(), 77, "rich");
    FillRichSet(original);
    WriteSpriteSet(original);
    // A successful write leaves no .tmp file behind.
    ASSERT_TRUE(std::filesystem::exists(dir_ / "content/sprites/rich"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "content/sprites/rich.tmp"));

    auto manager = NewManager();
    // A clean load returns 1 and logs nothing.
    EXPECT_EQ(CapturedLog([&] { EXPECT_EQ(manager->LoadSpriteSet("rich"), 1); }), "");
    const SpriteSet* loaded = manager->FindSpriteSet("rich");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->state, 1);
    // Id 0 belongs to the built-in error set, so the first loaded set gets id 1.
    EXPECT_EQ(loaded->id, 1u);
    ExpectSameSets(original, *loaded);
    // Loaded sprites take the global table from entry 2 on; entry 1 stays empty.
    EXPECT_EQ(manager->GetSprite(1), nullptr);
    EXPECT_EQ(manager->GetSprite(2), loaded->sprites[0].get());
    // The three sprites fill global entries 2, 3 and 4 in order.
    EXPECT_EQ(loaded->sprites[2]->globalIndex, 4u);
    // Each loaded sprite points back to the set that holds it.
    EXPECT_EQ(loaded->sprites[1]->set, loaded);
}

TEST_F(SpriteSetFile, ErrorSetAndSpriteAreBuiltIn)
{
    std::unique_ptr<qoSpriteManager> manager;
    // The constructor looks for a file for the error set. There is none in the temporary
    // directory, so it logs one line and still ends with the error set in place.
    const std::string log = CapturedLog([&] { manager = std::make_unique<qoSpriteManager>(nullptr); });
    EXPECT_EQ(log, "Could not open sprite set error\n");
    const SpriteSet* error = manager->GetSet(0);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->name, "error");
    // The error set is reachable by id 0 but is not registered by name.
    EXPECT_EQ(manager->FindSpriteSet("error"), nullptr);
    EXPECT_EQ(error->SpriteCount(), 1u);
    EXPECT_EQ(error->PageCount(), 1u);
    const Sprite* sprite = manager->GetSprite(0);
    ASSERT_EQ(sprite, manager->ErrorSprite());
    ASSERT_EQ(sprite->FrameCount(), 1u);
    EXPECT_EQ(sprite->frames[0].pieceCount, 1);
    // The error sprite's single piece uses page 0, the error set's only page.
    EXPECT_EQ(sprite->pieces[0].page, 0);
    EXPECT_EQ(sprite->set, error);
}

TEST_F(SpriteSetFile, WrongVersionAndMagicLeaveAnEmptyRegisteredSet)
{
    SpriteSet set(nullptr, 1, "x");
    FillSmallSet(set);
    Bytes old = EncodeSpriteSet(set);
    // An older version value takes the out-of-date path, which logs its own line but still ends
    // with an empty set.
    old[6] = 43;
    WriteFile("old", old);
    Bytes wrong = EncodeSpriteSet(set);
    // A changed magic byte is reported the same way as a missing file.
    wrong[3] = 'T';
    WriteFile("wrong", wrong);

    auto manager = NewManager();
    EXPECT_EQ(CapturedLog([&] { manager->LoadSpriteSet("old"); }),
              "Sprite set \"old\" file format out of date, rebuilding...\n");
    EXPECT_EQ(CapturedLog([&] { manager->LoadSpriteSet("wrong"); }), "Could not open sprite set wrong\n");
    EXPECT_EQ(CapturedLog([&] { manager->LoadSpriteSet("missing"); }), "Could not open sprite set missing\n");
    for (const char* name : {"old", "wrong", "missing"})
    {
        const SpriteSet* loaded = manager->FindSpriteSet(name);
        ASSERT_NE(loaded, nullptr) << name;
        EXPECT_EQ(loaded->state, 1);
        EXPECT_EQ(loaded->SpriteCount(), 0u);
        EXPECT_EQ(loaded->PageCount(), 0u);
    }
    EXPECT_EQ(LiveSprites(*manager), 0u);
}

struct DamageCase
{
    const char* name;
    std::function<void(SpriteSet&)> tweak; // applied to the set before encoding
    std::function<void(Bytes&)> patch;     // applied to the bytes after encoding
};

TEST_F(SpriteSetFile, InvalidRecordsAreRejectedWithTheOpenMessage)
{
    // Offsets relative to the first sprite record, right after the header: +0 is the name length,
    // +3 the source path length and +7 the top byte of the extra-data size.
    const size_t spriteAt = 26;
    // A tweak makes the encoder write an inconsistent record. A patch damages bytes after
    // encoding. The last case sets the top byte of the page's data size, three bytes from the end
    // of the file.
    const DamageCase cases[] = {
        {"name of 32 bytes", nullptr, [&](Bytes& f) { f[spriteAt] = 32; }},
        {"source path of 48 bytes", nullptr, [&](Bytes& f) { f[spriteAt + 3] = 48; }},
        {"extra data larger than the section", nullptr, [&](Bytes& f) { f[spriteAt + 7] = 0x7F; }},
        {"piece on a page past the end", [](SpriteSet& s) { s.sprites[0]->pieces[0].page = 1; }, nullptr},
        {"frame pieces past the sprite's pieces",
         [](SpriteSet& s) { s.sprites[0]->frames[0].firstPiece = 1; }, nullptr},
        {"palette count 0", [](SpriteSet& s) { s.sprites[0]->paletteCount = 0; }, nullptr},
        {"more palettes than frames", [](SpriteSet& s) { s.sprites[0]->paletteCount = 2; }, nullptr},
        {"sprite section size past the file", nullptr, [](Bytes& f) { f[21] = 1; }},
        {"page section size past the file", nullptr, [](Bytes& f) { f[25] = 1; }},
        {"more sprites than the section holds", nullptr, [](Bytes& f) { f[8] = 2; }},
        {"more pages than the section holds", nullptr, [](Bytes& f) { f[10] = 200; }},
        {"page data larger than the section", nullptr, [](Bytes& f) { f[f.size() - 3] = 1; }},
    };
    // A fresh set, file and manager per case keep one case's result from leaking into the next.
    for (const DamageCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SpriteSet set(nullptr, 1, "x");
        FillSmallSet(set);
        if (c.tweak)
            c.tweak(set);
        Bytes file = EncodeSpriteSet(set);
        if (c.patch)
            c.patch(file);
        WriteFile("bad", file);
        auto manager = NewManager();
        // Every kind of damage gets the same open-failure line. The set stays registered but
        // empty, with nothing added to the global table.
        EXPECT_EQ(CapturedLog([&] { manager->LoadSpriteSet("bad"); }), "Could not open sprite set bad\n");
        const SpriteSet* loaded = manager->FindSpriteSet("bad");
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->SpriteCount(), 0u);
        EXPECT_EQ(loaded->PageCount(), 0u);
        EXPECT_EQ(LiveSprites(*manager), 0u);
    }
}

TEST_F(SpriteSetFile, EveryTruncationIsRejectedCleanly)
{
    SpriteSet set(nullptr, 1, "x");
    FillRichSet(set);
    const Bytes file = EncodeSpriteSet(set);
    auto manager = NewManager();
    testing::internal::CaptureStderr();
    // Every prefix shorter than the whole file, down to length 0, must be rejected.
    for (size_t length = 0; length < file.size(); ++length)
    {
        // The set is tied to the manager, so a sprite registered before a failure would show up in
        // LiveSprites at the end.
        SpriteSet cut(manager.get(), 9, "cut");
        // An exact-size copy so any read past it is caught by the sanitizer.
        const Bytes prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_FALSE(ReadSpriteSet(cut, prefix.data(), prefix.size())) << length;
        EXPECT_EQ(cut.SpriteCount(), 0u);
        EXPECT_EQ(cut.PageCount(), 0u);
    }
    testing::internal::GetCapturedStderr();
    // Failed reads must leave no sprites in the manager's table.
    EXPECT_EQ(LiveSprites(*manager), 0u);
}

TEST_F(SpriteSetFile, FlippedBitsNeverBreakTheRules)
{
    SpriteSet set(nullptr, 1, "x");
    FillRichSet(set);
    const Bytes file = EncodeSpriteSet(set);
    auto manager = NewManager();
    testing::internal::CaptureStderr();
    // One pass per bit of the file, each on a fresh copy with exactly that bit flipped.
    for (size_t bit = 0; bit < file.size() * 8; ++bit)
    {
        Bytes damaged = file;
        damaged[bit / 8] ^= uint8_t(1u << (bit % 8));
        SpriteSet loaded(manager.get(), 9, "flip");
        // A rejected read must leave the set empty. An accepted one is checked below.
        if (!ReadSpriteSet(loaded, damaged.data(), damaged.size()))
        {
            EXPECT_EQ(loaded.SpriteCount(), 0u);
            continue;
        }
        // Whatever was accepted is safe to draw: every index lands inside its array.
        for (const auto& sprite : loaded.sprites)
        {
            EXPECT_GE(sprite->paletteCount, 1);
            for (const SpriteFrame& f : sprite->frames)
                EXPECT_LE(uint64_t{f.firstPiece} + f.pieceCount, sprite->pieces.size());
            for (const SpritePiece& p : sprite->pieces)
                EXPECT_LT(p.page, loaded.PageCount());
            EXPECT_LE(sprite->name.size(), Sprite::kMaxName);
        }
    }
    testing::internal::GetCapturedStderr();
}

TEST_F(SpriteSetFile, EmptySetWritesNoFile)
{
    SpriteSet empty(nullptr, 1, "empty");
    WriteSpriteSet(empty);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "content/sprites/empty"));
    // With no sprites and no pages, encoding yields no bytes, so no file is created.
    EXPECT_TRUE(EncodeSpriteSet(empty).empty());
}

TEST_F(SpriteSetFile, UnwritableFolderReportsTheFailure)
{
    // A regular file at the folder's path makes the write fail. The failure is logged with the set
    // name, and the set in memory is left as it was.
    dir_.Write("content/sprites", "a file where the folder should be");
    SpriteSet set(nullptr, 1, "small");
    FillSmallSet(set);
    EXPECT_EQ(CapturedLog([&] { WriteSpriteSet(set); }), "Error writing sprite set: small\n");
    EXPECT_EQ(set.SpriteCount(), 1u);
}

TEST_F(SpriteSetFile, LoadingTwiceKeepsTheSetAndUnloadingMakesANewOne)
{
    SpriteSet set(nullptr, 1, "x");
    FillSmallSet(set);
    WriteFile("small", EncodeSpriteSet(set));
    auto manager = NewManager();
    manager->LoadSpriteSet("small");
    SpriteSet* first = manager->FindSpriteSet("small");
    ASSERT_NE(first, nullptr);
    // Loading a name that is already loaded keeps the existing set instead of making a new one.
    manager->LoadSpriteSet("small");
    EXPECT_EQ(manager->FindSpriteSet("small"), first);
    EXPECT_EQ(first->id, 1u);
    const uint32_t index = first->sprites[0]->globalIndex;

    // Unloading drops the name and the sprites' global entries but leaves the emptied set in its
    // id slot. The next load of the same name therefore gets id 2.
    manager->UnloadSpriteSet("small");
    EXPECT_EQ(manager->FindSpriteSet("small"), nullptr);
    EXPECT_EQ(first->SpriteCount(), 0u);
    EXPECT_EQ(manager->GetSprite(index), nullptr);
    EXPECT_EQ(manager->GetSet(1), first);
    manager->LoadSpriteSet("small");
    EXPECT_EQ(manager->FindSpriteSet("small")->id, 2u);

    // Unloading a name that is not loaded still empties the buffers.
    manager->ApplyPendingChanges();
    // Applying pending changes clears the reset left by the earlier unload, so the next check sees
    // only the one caused by the unknown name.
    EXPECT_FALSE(manager->ResetPending());
    manager->UnloadSpriteSet("never");
    EXPECT_TRUE(manager->ResetPending());
}

TEST(SpriteLookups, GetFrameClampsFrameAndPalette)
{
    auto sprite = CreateSprite(12, 0);
    sprite->paletteCount = 3;
    // Twelve frames over three palettes give animations of 12 / 3 = 4 frames, with frames grouped
    // by palette.
    EXPECT_EQ(sprite->AnimationLength(), 4u);
    // Frame 9 clamps to 3 and palette 7 clamps to 2, giving index 2 * 4 + 3 = 11.
    EXPECT_EQ(sprite->GetFrame(9, 7), &sprite->frames[2 * 4 + 3]);
    EXPECT_EQ(sprite->GetFrame(1, 1), &sprite->frames[5]);
    // An index past the end clamps to the last frame, 11.
    EXPECT_EQ(sprite->GetFrameByIndex(40), &sprite->frames[11]);
    auto none = CreateSprite(0, 0);
    // With no frames, both lookups return null.
    EXPECT_EQ(none->GetFrame(0, 0), nullptr);
    EXPECT_EQ(none->GetFrameByIndex(0), nullptr);
}

TEST(SpriteLookups, TileSpritesArePrefixMatches)
{
    SpriteSet set(nullptr, 1, "tiles");
    for (const char* name : {"tile", "tiles_a", "atile", "til", "Tile", "tile9"})
    {
        auto sprite = CreateSprite(1, 0);
        sprite->name = name;
        set.AddSprite(std::move(sprite));
    }
    // Only names starting with "tile", compared case-sensitively, count: tile, tiles_a and tile9.
    EXPECT_EQ(set.CountTileSprites(), 3u);
}

TEST(SpriteLookups, PageBoundsAreTheLargestCellCoordinates)
{
    SpriteSet set(nullptr, 1, "pages");
    int32_t t = 9, l = 9, b = 9, r = 9;
    // With no pages, every bound is overwritten with 0.
    set.GetPageBounds(t, l, b, r);
    EXPECT_EQ((std::vector<int32_t>{t, l, b, r}), (std::vector<int32_t>{0, 0, 0, 0}));
    set.AddPage(3, 1, nullptr, 0);
    set.AddPage(0, 7, nullptr, 0);
    set.AddPage(255, 2, nullptr, 0);
    set.GetPageBounds(t, l, b, r);
    // Bottom and right are the largest y and x over the pages: 7 from (0, 7) and 255 from (255,
    // 2). Top and left stay 0 even though the smallest y is 1.
    EXPECT_EQ((std::vector<int32_t>{t, l, b, r}), (std::vector<int32_t>{0, 0, 7, 255}));
}
} // namespace
