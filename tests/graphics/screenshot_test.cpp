/*
 * Tests that a PNG screenshot given to qoSpriteManager for a slot is cut into 102 x 102 tiles and
 * stored, zlib-compressed, as the data of that slot's pages in the "editor" set. The tests also
 * check that bad or empty input, an out-of-range slot, unloading the set or a failed level file
 * either change nothing or restore each page's default 4-byte data. The fixture writes a set file
 * into a temporary working directory and loads it. Pages change only at the next
 * UpdateSpriteBuffers call. Each test decompresses the pages and compares them with tiles computed
 * from the same pixel function.
 */
#include "graphics/screenshot.h"

#include "core/memory_pool.h"
#include "graphics/png.h"
#include "graphics/sprite_buffer.h"
#include "graphics/sprite_manager.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;
using Words = std::vector<uint32_t>;

// The picture is 382 x 182 so the right column and bottom row of tiles run past it, and
// ExpectedTile's zero padding is checked. Tile 3 starts at x 300 and covers 300..401, so its
// columns 82..101 are zero. Tile 7 starts at y 100, so its rows 82..101 are zero.
constexpr uint32_t kPictureWidth = 382;
constexpr uint32_t kPictureHeight = 182;

// Runs the callable with stderr captured and returns what it wrote, so tests can compare exact log
// lines and keep setup messages quiet.
std::string CapturedLog(const std::function<void()>& run)
{
    testing::internal::CaptureStderr();
    run();
    return testing::internal::GetCapturedStderr();
}

uint32_t PictureWord(uint32_t x, uint32_t y)
{
    // Each pixel is opaque and unique: the low byte of x goes in red, y in green (always below 256
    // here), and the high byte of x in blue. For example (300, 5) gives 0xFF2C0501.
    return 0xFF000000u | (x & 0xFF) << 16 | y << 8 | (x >> 8);
}

// Encodes the picture in memory and copies the result into a vector, so the pool buffer can be
// released with PoolFree right away.
Bytes PicturePng()
{
    qoImage picture;
    picture.Create(kPictureWidth, kPictureHeight);
    for (uint32_t y = 0; y < kPictureHeight; ++y)
        for (uint32_t x = 0; x < kPictureWidth; ++x)
            picture.SetPixel(x, y, PictureWord(x, y));
    uint8_t* data = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(WritePngToMemory(picture, &data, &size), 1);
    Bytes png(data, data + size);
    PoolFree(data);
    return png;
}

// Tile j of slot n shows the picture from ((j % 4) x 100, (j / 4) x 100): the offsets are negative.
int16_t TileX(uint32_t j)
{
    // For example, j = 5 is column 1, row 1, giving 100 - kOffsetX here and 100 - kOffsetY in
    // TileY.
    return int16_t((j % 4) * 100 - ScreenshotSlots::kOffsetX);
}
int16_t TileY(uint32_t j)
{
    return int16_t((j / 4) * 100 - ScreenshotSlots::kOffsetY);
}

// A tile is 102 pixels wide although tiles start 100 apart, so neighbours share two columns or
// rows. Pixels outside the picture stay 0.
Words ExpectedTile(uint32_t j)
{
    Words tile(102 * 102, 0);
    const uint32_t left = (j % 4) * 100, top = (j / 4) * 100;
    for (uint32_t y = 0; y < 102; ++y)
        for (uint32_t x = 0; x < 102; ++x)
            if (left + x < kPictureWidth && top + y < kPictureHeight)
                tile[y * 102 + x] = PictureWord(left + x, top + y);
    return tile;
}

// Expects exactly 102 * 102 * 4 bytes from decompression, so page data that is too short or too
// long fails the test.
Words Inflate(const VirtualTexturePage& page)
{
    Words pixels(102 * 102);
    uLongf length = pixels.size() * 4;
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(pixels.data()), &length, page.data, page.size), Z_OK);
    EXPECT_EQ(length, pixels.size() * 4);
    return pixels;
}

class ScreenshotTest : public testing::Test
{
protected:
    ScreenshotTest() : cwd_(dir_.path())
    {
        // The set "editor" whose sprite "dummy_icon" has 16 frames of 8 pieces, each on a page of its own.
        SpriteSet editor(nullptr, 1, "editor");
        auto icon = CreateSprite(16, 128);
        icon->name = "dummy_icon";
        for (uint32_t n = 0; n < 16; ++n)
        {
            // Frame n uses pieces n*8..n*8+7, and piece j sits on page n*8+j. So slot n owns pages
            // 8n..8n+7, and the 16 frames span all 128 pages. Each piece is the page rectangle 0,0
            // to 100,100 placed at TileX/TileY.
            icon->frames[n].firstPiece = n * 8;
            icon->frames[n].pieceCount = 8;
            for (uint32_t j = 0; j < 8; ++j)
                icon->pieces[n * 8 + j] =
                    SpritePiece{uint16_t(n * 8 + j), 0, 0, 100, 100, TileX(j), TileY(j)};
        }
        editor.AddSprite(std::move(icon));
        // Each page's 4 bytes hold its own index, which IsDefault reads back. Page p sits at
        // column p % 16, row p / 16.
        for (uint32_t p = 0; p < 128; ++p)
        {
            auto* data = static_cast<uint8_t*>(PoolAlloc(4));
            std::memcpy(data, &p, 4);
            editor.AddPage(uint8_t(p % 16), uint8_t(p / 16), data, 4);
        }
        WriteSpriteSet(editor);
        // Loading logs to stderr, so it is captured. Buffer "b" (1020 x 1020) gives
        // CellsShowingASlotAreRefilled cells to hold pages.
        CapturedLog(
            [&]
            {
                manager_ = std::make_unique<qoSpriteManager>(nullptr);
                manager_->LoadSpriteSet("editor");
                manager_->BuildVirtualSpace();
                manager_->CreateSpriteBuffer("b", 1020, 1020);
            });
        editor_ = manager_->FindSpriteSet("editor");
    }

    // The default data of a page is its own index.
    bool IsDefault(uint32_t page) const
    {
        const VirtualTexturePage& p = editor_->pages[page];
        uint32_t value = 0;
        if (p.size != 4)
            return false;
        std::memcpy(&value, p.data, 4);
        return value == page;
    }
    void ExpectSlotShowsPicture(uint32_t slot)
    {
        for (uint32_t j = 0; j < 8; ++j)
        {
            SCOPED_TRACE("tile " + std::to_string(j));
            // ASSERT stops at the first default page, so Inflate is never run on the uncompressed
            // 4-byte default.
            ASSERT_FALSE(IsDefault(slot * 8 + j));
            EXPECT_EQ(Inflate(editor_->pages[slot * 8 + j]), ExpectedTile(j));
        }
    }
    void ExpectSlotDefault(uint32_t slot)
    {
        for (uint32_t j = 0; j < 8; ++j)
            EXPECT_TRUE(IsDefault(slot * 8 + j)) << "tile " << j;
    }

    // dir_ is declared before cwd_, so the directory exists when cwd_ is built from its path and
    // is destroyed only after cwd_ has gone.
    TempDir dir_;
    ScopedWorkingDir cwd_;
    std::unique_ptr<qoSpriteManager> manager_;
    SpriteSet* editor_ = nullptr;
};

TEST_F(ScreenshotTest, SlotsComeFromTheEditorIcon)
{
    // One slot per frame of dummy_icon: 16.
    EXPECT_EQ(manager_->Screenshots().SlotCount(), 16u);
}

TEST_F(ScreenshotTest, PictureIsCutIntoTheSlotsPagesAtTheNextFrameStep)
{
    const Bytes png = PicturePng();
    manager_->SetScreenshot(png.data(), uint32_t(png.size()), 3);
    // Right after SetScreenshot the pages are still the defaults; only UpdateSpriteBuffers writes
    // them. The neighbouring slots 2 and 4 stay untouched.
    ExpectSlotDefault(3);
    manager_->UpdateSpriteBuffers();
    ExpectSlotShowsPicture(3);
    ExpectSlotDefault(2);
    ExpectSlotDefault(4);

    // A second picture for the same slot replaces the first; null restores the defaults.
    manager_->SetScreenshot(png.data(), uint32_t(png.size()), 3);
    manager_->UpdateSpriteBuffers();
    ExpectSlotShowsPicture(3);
    manager_->SetScreenshot(nullptr, 0, 3);
    manager_->UpdateSpriteBuffers();
    ExpectSlotDefault(3);
}

TEST_F(ScreenshotTest, CellsShowingASlotAreRefilled)
{
    qoSpriteBuffer& buffer = *manager_->FindSpriteBuffer("b");
    manager_->UpdateSpriteBuffers();
    // The cell for page 42 (slot 5, tile 2). Its age is set to 4 so the reset to 0 after the
    // refill can be seen, and its data must follow the page's new data both when the picture is
    // set and when it is cleared.
    SpriteBufferSlot* cell = buffer.AcquireSlot(5 * 8 + 2, editor_);
    ASSERT_NE(cell, nullptr);
    cell->age = 4;
    const Bytes png = PicturePng();
    manager_->SetScreenshot(png.data(), uint32_t(png.size()), 5);
    manager_->UpdateSpriteBuffers();
    EXPECT_EQ(cell->age, 0);
    EXPECT_EQ(cell->data, editor_->pages[5 * 8 + 2].data);
    manager_->SetScreenshot(nullptr, 0, 5);
    manager_->UpdateSpriteBuffers();
    EXPECT_EQ(cell->data, editor_->pages[5 * 8 + 2].data);
    EXPECT_EQ(cell->age, 0);
}

TEST_F(ScreenshotTest, OutOfRangeSlotsAndBadPicturesChangeNothingOrRestore)
{
    const Bytes png = PicturePng();
    // Slots 16 and 400 are at or past the slot count of 16 and are ignored: every page keeps its
    // default data.
    manager_->SetScreenshot(png.data(), uint32_t(png.size()), 16);
    manager_->SetScreenshot(png.data(), uint32_t(png.size()), 400);
    manager_->UpdateSpriteBuffers();
    for (uint32_t p = 0; p < 128; ++p)
        EXPECT_TRUE(IsDefault(p)) << p;

    manager_->SetScreenshot(png.data(), uint32_t(png.size()), 0);
    manager_->UpdateSpriteBuffers();
    const Bytes junk(100, 7);
    // An unreadable picture logs this line and, after the update, slot 0 shows its defaults
    // instead of the picture set before.
    EXPECT_EQ(CapturedLog([&] { manager_->SetScreenshot(junk.data(), uint32_t(junk.size()), 0); }),
              "Error loading png from memory\n");
    manager_->UpdateSpriteBuffers();
    ExpectSlotDefault(0);
}

TEST_F(ScreenshotTest, UnloadingTheEditorSetDropsTheSlots)
{
    const Bytes png = PicturePng();
    // Slot 1 is shown and slot 2 is still pending when the set is unloaded. Neither that pending
    // picture nor a later request may write pages, and the set ends with zero pages.
    manager_->SetScreenshot(png.data(), uint32_t(png.size()), 1);
    manager_->UpdateSpriteBuffers();
    manager_->SetScreenshot(png.data(), uint32_t(png.size()), 2);
    manager_->UnloadSpriteSet("editor");
    EXPECT_EQ(manager_->Screenshots().SlotCount(), 0u);
    manager_->UpdateSpriteBuffers();
    manager_->SetScreenshot(png.data(), uint32_t(png.size()), 1);
    manager_->UpdateSpriteBuffers();
    EXPECT_EQ(editor_->PageCount(), 0u);
}

// A level file: magic, version at byte 6, the picture's size at byte 44, the picture from byte 48.
Bytes LevelFile(uint16_t version, const Bytes& png, uint32_t declaredSize, size_t tail)
{
    // The header is 48 bytes: zero except the 6-byte magic, the version as two little-endian bytes
    // at 6 and 7, and declaredSize copied in native byte order at 44. tail zero bytes follow the
    // picture.
    Bytes file(48 + png.size() + tail, 0);
    std::memcpy(file.data(), "VX_LVL", 6);
    file[6] = uint8_t(version);
    file[7] = uint8_t(version >> 8);
    std::memcpy(file.data() + 44, &declaredSize, 4);
    std::copy(png.begin(), png.end(), file.begin() + 48);
    return file;
}

struct LevelCase
{
    const char* name;
    std::function<Bytes(const Bytes& png)> file; // null: no file at all
    bool shows;
};

TEST_F(ScreenshotTest, LevelFilesLoadTheirPictureOrRestoreTheSlot)
{
    // The valid cases need version 44 or higher and a picture that ends before the file does. With
    // a tail of 0 the load fails, as it does for an empty picture, version 43, or a declared size
    // beyond the file.
    const LevelCase cases[] = {
        {"valid", [](const Bytes& png) { return LevelFile(44, png, uint32_t(png.size()), 1); }, true},
        {"newer version", [](const Bytes& png) { return LevelFile(45, png, uint32_t(png.size()), 10); },
         true},
        {"missing", nullptr, false},
        {"48 bytes", [](const Bytes&) { return LevelFile(44, {}, 0, 0); }, false},
        {"version 43", [](const Bytes& png) { return LevelFile(43, png, uint32_t(png.size()), 1); }, false},
        {"picture reaches the end",
         [](const Bytes& png) { return LevelFile(44, png, uint32_t(png.size()), 0); }, false},
        {"size beyond the file", [](const Bytes& png) { return LevelFile(44, png, 0xFFFFFFF0u, 1); }, false},
    };
    const Bytes png = PicturePng();
    for (const LevelCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Start from a shown picture so a restore is visible.
        manager_->SetScreenshot(png.data(), uint32_t(png.size()), 6);
        manager_->UpdateSpriteBuffers();
        // The path is the same whether or not the file is written, so the "missing" case tests a
        // file that does not exist.
        const std::string path = (dir_ / (std::string("levels/") + c.name)).string();
        if (c.file)
        {
            const Bytes file = c.file(png);
            dir_.Write(std::string("levels/") + c.name, std::string(file.begin(), file.end()));
        }
        const std::string log = CapturedLog([&] { LoadScreenshotFile(*manager_, path, 6); });
        manager_->UpdateSpriteBuffers();
        if (c.shows)
        {
            EXPECT_EQ(log, "");
            ExpectSlotShowsPicture(6);
        }
        else
        {
            // A file that cannot be opened and a file whose contents are refused log different
            // lines. Both leave slot 6 restored to its defaults.
            EXPECT_EQ(log, c.file ? "Unable to load screenshot from " + path + "\n"
                                  : "Load screenshot: Failed to open file " + path + "\n");
            ExpectSlotDefault(6);
        }
    }
}

// With no editor set loaded there are no slots. SetScreenshot and the update must run without
// touching anything, and the test passes by completing.
TEST(ScreenshotWithoutEditor, NoSlotsMeansNothingHappens)
{
    TempDir dir;
    ScopedWorkingDir cwd(dir.path());
    std::unique_ptr<qoSpriteManager> manager;
    CapturedLog(
        [&]
        {
            manager = std::make_unique<qoSpriteManager>(nullptr);
            manager->BuildVirtualSpace();
        });
    EXPECT_EQ(manager->Screenshots().SlotCount(), 0u);
    const Bytes png = PicturePng();
    manager->SetScreenshot(png.data(), uint32_t(png.size()), 0);
    manager->UpdateSpriteBuffers();
}
} // namespace
