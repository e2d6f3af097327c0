/*
 * Tests qoSpriteBuilder, which reads frame PNGs under content_src/sprites, trims them and packs
 * them into pages. It writes the set file under content/sprites and a debug sheet under
 * content_src/sprites_debug. The tests also cover the frame file-name and edge-extension helpers.
 * Pattern pictures are written into a temporary working directory and built, the set is often
 * reloaded through a fresh qoSpriteManager, and each frame is rebuilt with ExtractSpriteFrame and
 * compared pixel by pixel with its premultiplied source. Further tests cover tile sheets, filth
 * strips, leaving an existing set file alone, and a failed pack that keeps the old file and the
 * loaded set.
 */
#include "graphics/sprite_builder.h"

#include "graphics/png.h"
#include "graphics/sprite_manager.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Runs the callable with stderr captured and returns the text, keeping build logs out of the
// output.
std::string Quiet(const std::function<void()>& run)
{
    testing::internal::CaptureStderr();
    run();
    return testing::internal::GetCapturedStderr();
}

uint32_t Premultiplied(uint32_t argb)
{
    // Each colour channel is scaled by alpha / 255 with integer division, rounding down. For
    // example 0x80FF4020 becomes 0x80802010: 255*128/255 = 128, 64*128/255 = 32, 32*128/255 = 16.
    const uint32_t a = argb >> 24;
    return a << 24 | (((argb >> 16) & 0xFF) * a / 255) << 16 | (((argb >> 8) & 0xFF) * a / 255) << 8 |
           ((argb & 0xFF) * a / 255);
}

// Pixels vary with position and seed, with transparent and half-transparent areas, so a piece placed
// one pixel off or taken from the wrong page shows.
uint32_t Pattern(uint32_t x, uint32_t y, uint32_t seed, uint32_t w, uint32_t h)
{
    // The left 3 columns, top 2 rows and right 4 columns are transparent, so trimming is exercised
    // and its amounts are known. h does not affect the result.
    if (x < 3 || y < 2 || x + 4 > w)
        return 0;
    const uint32_t alpha = (x + y + seed) % 5 == 0 ? 0x80 : 0xFF;
    (void)h;
    return alpha << 24 | ((x * 7 + seed) & 0xFF) << 16 | ((y * 13 + seed * 3) & 0xFF) << 8 | ((x ^ y) & 0xFF);
}

// Creates the parent folders first, because write_png_file is given a path whose directory may not
// exist yet.
void WritePicture(const std::string& path, uint32_t w, uint32_t h,
                  const std::function<uint32_t(uint32_t, uint32_t)>& pixel)
{
    qoImage image;
    ASSERT_TRUE(image.Create(w, h));
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            image.SetPixel(x, y, pixel(x, y));
    fs::create_directories(fs::path(path).parent_path());
    ASSERT_EQ(write_png_file(image, path), 1);
}

// Every pixel of the rebuilt frame against the source: inside the source picture the premultiplied
// source pixel, outside it nothing.
void ExpectFrameMatches(const SpriteSet& set, const Sprite& sprite, uint32_t index, const qoImage& source,
                        int32_t originX, int32_t originY, const std::string& what)
{
    qoImage rebuilt;
    ASSERT_TRUE(ExtractSpriteFrame(set, sprite, index, rebuilt)) << what;
    const SpriteRect16& b = sprite.frames[index].bounds;
    uint32_t mismatches = 0;
    for (int32_t y = 0; y < int32_t(rebuilt.Height()); ++y)
        for (int32_t x = 0; x < int32_t(rebuilt.Width()); ++x)
        {
            // Bounds are relative to the origin, so rebuilt pixel (x, y) comes from source (x +
            // left + originX, y + top + originY). Pixels outside the source must be 0.
            const int32_t sx = x + b.left + originX;
            const int32_t sy = y + b.top + originY;
            const bool inside =
                sx >= 0 && sy >= 0 && sx < int32_t(source.Width()) && sy < int32_t(source.Height());
            const uint32_t expected = inside ? Premultiplied(source.GetPixel(uint32_t(sx), uint32_t(sy))) : 0;
            // Only the first three mismatches are reported in detail; the total is checked once at
            // the end.
            if (rebuilt.GetPixel(uint32_t(x), uint32_t(y)) != expected && ++mismatches < 4)
                ADD_FAILURE() << what << " pixel " << sx << "," << sy << " got " << std::hex
                              << rebuilt.GetPixel(uint32_t(x), uint32_t(y)) << " want " << expected;
        }
    EXPECT_EQ(mismatches, 0u) << what;
}

class SpriteBuilderTest : public testing::Test
{
protected:
    TempDir dir;
    ScopedWorkingDir cwd{dir.path()};
};

TEST(SpriteFrameFileNameTest, PadsToFourDigitsAndNamesPalettes)
{
    const struct
    {
        uint32_t palette, frame;
        const char* expected;
    } cases[] = {
        {0, 1, "content_src/sprites/hero/idle0001.png"},
        {0, 12, "content_src/sprites/hero/idle0012.png"},
        {0, 12345, "content_src/sprites/hero/idle12345.png"},
        {1, 1, "content_src/sprites/hero/idle_1_0001.png"},
        {12, 3, "content_src/sprites/hero/idle_12_0003.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpriteFrameFileName("hero/", "idle", c.palette, c.frame), c.expected);
}

TEST(EdgeExtensionTest, TileAndFilthShifts)
{
    using Shifts = std::vector<std::pair<int, int>>;
    // Tile frame 44 (second palette, frame 14) gets the same eight shifts as frame 0, so the
    // shifts depend on the frame within its palette.
    EXPECT_EQ(EdgeExtensionShifts(kSpriteKindTile, 0).size(), 8u);
    EXPECT_EQ(EdgeExtensionShifts(kSpriteKindTile, 44).size(), 8u); // second palette, frame 14
    const struct
    {
        uint32_t kind, frame;
        Shifts expected;
    } cases[] = {
        {kSpriteKindTile, 15, {{1, 0}}},           {kSpriteKindTile, 20, {{1, 0}}},
        {kSpriteKindTile, 19, {{-1, 0}}},          {kSpriteKindTile, 24, {{-1, 0}}},
        {kSpriteKindTile, 17, {{1, 0}, {-1, 0}}},  {kSpriteKindTile, 25, {{0, 1}}},
        {kSpriteKindTile, 29, {{0, -1}}},          {kSpriteKindTile, 27, {{0, -1}, {0, 1}}},
        {kSpriteKindFilth, 0, {{1, 0}}},           {kSpriteKindFilth, 6, {{-1, 0}}},
        {kSpriteKindFilth, 10, {{1, 0}, {-1, 0}}}, {kSpriteKindPlain, 3, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EdgeExtensionShifts(c.kind, c.frame), c.expected) << c.kind << " " << c.frame;
}

TEST_F(SpriteBuilderTest, BuiltPagesReassembleIntoThePremultipliedFrames)
{
    struct Frame
    {
        std::string file;
        uint32_t w, h, seed;
    };
    // A frame of 250 x 130 crosses several cells; the small ones share pages.
    const std::vector<Frame> frames = {
        {"content_src/sprites/hero/idle0001.png", 20, 30, 1},
        {"content_src/sprites/hero/idle0002.png", 45, 17, 2},
        {"content_src/sprites/hero/idle0003.png", 250, 130, 3},
        {"content_src/sprites/hero/coin_1_0001.png", 9, 9, 4},
        {"content_src/sprites/hero/coin_1_0002.png", 101, 99, 5},
        {"content_src/sprites/hero/coin_2_0001.png", 33, 64, 6},
        {"content_src/sprites/hero/coin_2_0002.png", 64, 33, 7},
        // Longer than three times the root of the sets' total area: the set sheet needs a wider page.
        {"content_src/sprites/hero/beam0001.png", 2000, 9, 8},
    };
    for (const Frame& f : frames)
        WritePicture(f.file, f.w, f.h,
                     [&](uint32_t x, uint32_t y) { return Pattern(x, y, f.seed, f.w, f.h); });

    {
        // The building manager sits in its own scope and is gone before the reload, so the later
        // checks read only what was written to the file.
        qoSpriteManager manager(nullptr);
        Quiet(
            [&]
            {
                qoSpriteBuilder builder(&manager, "heroes");
                builder.SetPath("hero/");
                builder.Add(10, 25, "idle");
                builder.Add(-4, 7, "coin");
                builder.Add(0, 4, "beam");
                builder.Build();
            });
    }
    EXPECT_TRUE(fs::exists("content/sprites/heroes"));
    EXPECT_TRUE(fs::exists("content_src/sprites_debug/heroes.png"));

    // Read back from the file, so the check covers what was written.
    qoSpriteManager manager(nullptr);
    Quiet([&] { manager.LoadSpriteSet("heroes"); });
    const SpriteSet* set = manager.FindSpriteSet("heroes");
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->SpriteCount(), 3u);
    const Sprite* idle = set->FindSprite("idle");
    const Sprite* coin = set->FindSprite("coin");
    ASSERT_NE(idle, nullptr);
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(idle->FrameCount(), 3u);
    EXPECT_EQ(idle->paletteCount, 1u);
    EXPECT_EQ(coin->FrameCount(), 4u);
    EXPECT_EQ(coin->paletteCount, 2u);
    EXPECT_EQ(idle->sourcePath, "hero/");
    EXPECT_GT(idle->frames[2].pieceCount, 1u) << "a frame across cell boundaries is cut into pieces";

    const struct
    {
        const Sprite* sprite;
        uint32_t index;
        size_t file;
        int32_t ox, oy;
    } checks[] = {
        {idle, 0, 0, 10, 25}, {idle, 1, 1, 10, 25},
        {idle, 2, 2, 10, 25}, {coin, 0, 3, -4, 7},
        {coin, 1, 4, -4, 7},  {coin, 2, 5, -4, 7},
        {coin, 3, 6, -4, 7},  {set->FindSprite("beam"), 0, 7, 0, 4},
    };
    for (const auto& c : checks)
    {
        qoImage source;
        ASSERT_EQ(LoadPngFile(source, frames[c.file].file), 1);
        ExpectFrameMatches(*set, *c.sprite, c.index, source, c.ox, c.oy, frames[c.file].file);
        // Frame numbers run from 0 across palettes, so coin's second-palette frames are 2 and 3.
        EXPECT_EQ(c.sprite->frames[c.index].frameNumber, c.index);
    }
    // Bounds are the trimmed picture grown by 2, relative to the origin.
    const SpriteRect16& b = idle->frames[0].bounds;
    // SpriteRect16 is top, left, bottom, right. idle0001 is 20 x 30 with visible pixels at x 3..16
    // and y 2..29. Grown by 2 and less the origin (10, 25), that gives top 2-2-25 = -25, left
    // 3-2-10 = -9, bottom 30+2-25 = 7 and right 17+2-10 = 9.
    EXPECT_EQ(b, (SpriteRect16{int16_t(2 - 2 - 25), int16_t(3 - 2 - 10), int16_t(30 + 2 - 25),
                               int16_t(17 + 2 - 10)}));
}

TEST_F(SpriteBuilderTest, TileSheetsGiveThirtyFramesWithTheirOrigins)
{
    // Each 96-pixel square has its own colour, so every frame shows where it was cut from.
    const auto colourAt = [](uint32_t x, uint32_t y)
    { return 0xFF000000u | (x / 96) << 16 | (y / 96) << 8 | 0x40; };
    // 576 x 480 is a grid of 6 x 5 squares of 96 pixels.
    WritePicture("content_src/sprites/world/tiles/tile3_1_0001.png", 576, 480, colourAt);
    WritePicture("content_src/sprites/world/tiles/tile3_2_0001.png", 576, 480,
                 [&](uint32_t x, uint32_t y) { return colourAt(x, y) | 0x80; });
    qoSpriteManager manager(nullptr);
    Quiet(
        [&]
        {
            qoSpriteBuilder builder(&manager, "tiles");
            builder.SetPath("world/");
            builder.AddTile(3);
            builder.Build();
        });
    const SpriteSet* set = manager.FindSpriteSet("tiles");
    const Sprite* tile = set->FindSprite("tile3");
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->sourcePath, "world/tiles/");
    EXPECT_EQ(tile->FrameCount(), 60u);
    EXPECT_EQ(tile->paletteCount, 2u);
    EXPECT_EQ(set->CountTileSprites(), 1u);

    const struct
    {
        uint32_t frame;
        int32_t left, top, ox, oy;
    } cases[] = {
        {0, 96, 96, 0, 0},   {4, 480, 96, 0, 0},    {14, 480, 288, 0, 0},  {15, 96, 0, 96, 48},
        {19, 480, 0, 0, 48}, {20, 96, 384, 96, 48}, {24, 480, 384, 0, 48}, {25, 0, 0, 48, 96},
        {29, 0, 384, 48, 0}, {45, 96, 0, 96, 48},
    };
    for (const auto& c : cases)
    {
        const SpriteFrame& f = tile->frames[c.frame];
        EXPECT_EQ(f.bounds, (SpriteRect16{int16_t(-2 - c.oy), int16_t(-2 - c.ox), int16_t(98 - c.oy),
                                          int16_t(98 - c.ox)}))
            << c.frame;
        qoImage rebuilt;
        ASSERT_TRUE(ExtractSpriteFrame(*set, *tile, c.frame, rebuilt));
        const uint32_t expected =
            Premultiplied(colourAt(uint32_t(c.left), uint32_t(c.top)) | (c.frame >= 30 ? 0x80 : 0));
        // Pixels 2 and 97 are the first and last of the 96-pixel square inside the grown frame,
        // and both must carry that square's colour.
        EXPECT_EQ(rebuilt.GetPixel(2, 2), expected) << c.frame;
        EXPECT_EQ(rebuilt.GetPixel(97, 97), expected) << c.frame;
    }
    // Edges extended by one pixel: an inner tile on every side, a top-row tile only sideways.
    qoImage inner;
    ASSERT_TRUE(ExtractSpriteFrame(*set, *tile, 0, inner));
    EXPECT_EQ(inner.GetPixel(1, 1), inner.GetPixel(2, 2));
    EXPECT_EQ(inner.GetPixel(98, 50), inner.GetPixel(97, 50));
    // The corner outside every shift stays transparent.
    EXPECT_EQ(inner.GetPixel(0, 0), 0u);
    qoImage top;
    ASSERT_TRUE(ExtractSpriteFrame(*set, *tile, 17, top));
    EXPECT_EQ(top.GetPixel(1, 50), top.GetPixel(2, 50));
    EXPECT_EQ(top.GetPixel(98, 50), top.GetPixel(97, 50));
    // Frame 17 is extended only sideways, so the row above the square stays transparent.
    EXPECT_EQ(top.GetPixel(50, 1), 0u);
}

TEST_F(SpriteBuilderTest, FilthStripsGiveSevenFramesEach)
{
    // Blue rises by one every 48 pixels, so the 336-pixel strip gives seven frames and frame k
    // carries blue + k.
    const auto colourAt = [](uint32_t x, uint32_t) { return 0xFF102030u + (x / 48); };
    WritePicture("content_src/sprites/world/filth/filth0001.png", 336, 48, colourAt);
    WritePicture("content_src/sprites/world/filth/spikes0001.png", 336, 48, colourAt);
    qoSpriteManager manager(nullptr);
    Quiet(
        [&]
        {
            qoSpriteBuilder builder(&manager, "filth");
            builder.SetPath("world/");
            builder.AddFilth();
            builder.Build();
        });
    const SpriteSet* set = manager.FindSpriteSet("filth");
    ASSERT_EQ(set->SpriteCount(), 2u);
    for (const char* name : {"filth", "spikes"})
    {
        const Sprite* sprite = set->FindSprite(name);
        ASSERT_NE(sprite, nullptr);
        ASSERT_EQ(sprite->FrameCount(), 7u);
        for (uint32_t k = 0; k < 7; ++k)
        {
            const int16_t ox = k == 0 ? 48 : 0;
            // Only the first frame of each strip has x origin 48. The y bounds -26..26 hold the 48
            // rows grown by 2, centred.
            EXPECT_EQ(sprite->frames[k].bounds, (SpriteRect16{-26, int16_t(-2 - ox), 26, int16_t(50 - ox)}));
            qoImage rebuilt;
            ASSERT_TRUE(ExtractSpriteFrame(*set, *sprite, k, rebuilt));
            EXPECT_EQ(rebuilt.GetPixel(10, 10), 0xFF102030u + k) << name << k;
        }
    }
}

TEST_F(SpriteBuilderTest, AFullSetIsNotRebuiltEvenWhenFramesChange)
{
    WritePicture("content_src/sprites/a/dot0001.png", 4, 4, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    const auto build = [&]
    {
        qoSpriteManager manager(nullptr);
        Quiet(
            [&]
            {
                qoSpriteBuilder builder(&manager, "dots");
                builder.SetPath("a/");
                builder.Add(0, 0, "dot");
                builder.Build();
            });
    };
    // The first build writes the file; the second sees a changed 9 x 9 picture but the file
    // already holds dot, so the bytes stay the same.
    build();
    const std::string first = TempDir::Read("content/sprites/dots");
    ASSERT_FALSE(first.empty());
    WritePicture("content_src/sprites/a/dot0001.png", 9, 9, [](uint32_t, uint32_t) { return 0xFF00FF00u; });
    build();
    EXPECT_EQ(TempDir::Read("content/sprites/dots"), first);

    // A sprite more than the file holds rebuilds it.
    WritePicture("content_src/sprites/a/ring0001.png", 5, 5, [](uint32_t, uint32_t) { return 0xFF0000FFu; });
    qoSpriteManager manager(nullptr);
    Quiet(
        [&]
        {
            qoSpriteBuilder builder(&manager, "dots");
            builder.SetPath("a/");
            builder.Add(0, 0, "dot");
            builder.Add(0, 0, "ring");
            builder.Build();
        });
    EXPECT_EQ(manager.FindSpriteSet("dots")->SpriteCount(), 2u);
    EXPECT_NE(TempDir::Read("content/sprites/dots"), first);
}

TEST_F(SpriteBuilderTest, APackingFailureIsReportedAndWritesNothing)
{
    // A successful first build leaves a valid file, which the failing build must not overwrite.
    WritePicture("content_src/sprites/a/dot0001.png", 4, 4, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    qoSpriteManager manager(nullptr);
    std::string log = Quiet(
        [&]
        {
            qoSpriteBuilder builder(&manager, "dots");
            builder.Add(0, 0, "a/dot");
            builder.Build();
        });
    const std::string before = TempDir::Read("content/sprites/dots");
    ASSERT_FALSE(before.empty());

    // A frame wider than the page grid can address.
    log = Quiet(
        [&]
        {
            qoSpriteBuilder builder(&manager, "dots");
            builder.Add(0, 0, "a/dot");
            auto wide = std::make_unique<SpriteRecord>();
            wide->name = "wide";
            wide->supplied = true;
            auto frame = std::make_unique<SpriteLayout>();
            frame->image = std::make_unique<qoImage>();
            frame->image->Create(1, 1);
            frame->image->Clear();
            // The bounds span 30000 columns.
            frame->bounds = {0, 0, 10, 30000};
            wide->frames.push_back(std::move(frame));
            builder.AddRecord(std::move(wide));
            // BuildAll reports the failure through its return value and the log, writes no file
            // and keeps the loaded set at one sprite.
            EXPECT_FALSE(builder.BuildAll());
        });
    EXPECT_NE(log.find("Could not pack sprite set dots"), std::string::npos) << log;
    EXPECT_EQ(TempDir::Read("content/sprites/dots"), before);
    EXPECT_EQ(manager.FindSpriteSet("dots")->SpriteCount(), 1u) << "the loaded set stays as it was";
}
} // namespace
