/*
 * Exercises the font metadata block and the font builder. The first tests pin the byte layout that
 * WriteFontMetadata produces and ReadFontMetadata accepts, including a version 1 block without an
 * ascent and the refusal of damaged input. The builder tests each run in a temporary working
 * directory holding a copy of a system TrueType face. AddFont either finds a font already built in
 * the manager's "fonts" sprite set or queues it. BuildFont renders the queued glyphs into sprite
 * frames and stores the metadata block as the sprite's extra data. The results are checked through
 * the library, through the set, and through a fresh reload from disk.
 */
#include "graphics/font_builder.h"
#include "graphics/font_library.h"
#include "graphics/font_metadata.h"

#include "core/bit_stream.h"
#include "core/memory_pool.h"
#include "graphics/sprite_manager.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// System TrueType face that each builder test copies into its own content folder, so the builder
// tests need it installed at this path.
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Runs the callback with stderr captured and returns what it printed, so tests can both silence
// the builder's and reader's log lines and check them.
std::string Captured(const std::function<void()>& run)
{
    testing::internal::CaptureStderr();
    run();
    return testing::internal::GetCapturedStderr();
}

TEST(FontMetadataTest, EmptyMapsGiveA32ByteBlock)
{
    qoFontMetadata metadata;
    const Bytes block = WriteFontMetadata(metadata);
    // Layout, all little-endian: six magic bytes, a 16-bit version (2), a 32-bit total byte size,
    // then pixel size, ascent, glyph count and advance count as 32-bit words, and a final zero
    // word, so 6 + 2 + 4 + 5 × 4 = 32.
    const Bytes expected = {'V', 'X', '_', 'F', 'M', 'D', 2, 0, 32, 0, 0, 0, 0, 0, 0, 0,
                            0,   0,   0,   0,   0,   0,   0, 0, 0,  0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(block, expected);
}

TEST(FontMetadataTest, BlockBytesAndRoundTrip)
{
    qoFontMetadata metadata;
    metadata.pixelSize = 20;
    metadata.ascent = 15;
    metadata.glyphs = {{65, 0}};
    metadata.advances = {{65, 12}};
    const Bytes block = WriteFontMetadata(metadata);
    // Each map entry adds two 32-bit words after its count. The glyph (65, 0) lands at bytes 24–31
    // and the advance (65, 12) at bytes 36–43, so the size field reads 32 + 8 + 8 = 48.
    const Bytes expected = {'V', 'X', '_', 'F', 'M', 'D', 2, 0, 48, 0, 0, 0, 20, 0, 0, 0,
                            15,  0,   0,   0,   1,   0,   0, 0, 65, 0, 0, 0, 0,  0, 0, 0,
                            1,   0,   0,   0,   65,  0,   0, 0, 12, 0, 0, 0, 0,  0, 0, 0};
    EXPECT_EQ(block, expected);

    // Codes above 16 bits (70000) and a zero advance must survive the round trip, since every
    // field is a full 32-bit word.
    metadata.glyphs = {{32, 0}, {65, 1}, {1024, 2}, {70000, 3}};
    metadata.advances = {{32, 6}, {65, 13}, {1024, 12}, {70000, 0}};
    const Bytes bigger = WriteFontMetadata(metadata);
    qoFontMetadata read;
    ASSERT_TRUE(ReadFontMetadata(read, bigger.data(), bigger.size()));
    EXPECT_EQ(read.pixelSize, 20u);
    EXPECT_EQ(read.ascent, 15u);
    EXPECT_EQ(read.glyphs, metadata.glyphs);
    EXPECT_EQ(read.advances, metadata.advances);
}

TEST(FontMetadataTest, VersionOneHasNoAscent)
{
    // Builds a version 1 block by hand: the pixel size is followed directly by the glyph count and
    // its entries, then the advance count, with no ascent word between them.
    qoBitStream stream(40);
    stream.WriteBits("VX_FMD", 48);
    stream.WriteUInt(1, 16);
    stream.WriteUInt(40, 32);
    stream.WriteUInt(16, 32); // pixel size, then straight to the maps
    stream.WriteUInt(1, 32);
    stream.WriteUInt(66, 32);
    stream.WriteUInt(4, 32);
    stream.WriteUInt(0, 32);
    stream.WriteUInt(0, 32);
    qoFontMetadata read;
    // The reader must pick up the maps at their shifted offsets and leave ascent at its default of
    // zero.
    ASSERT_TRUE(ReadFontMetadata(read, stream.GetData(), 40));
    EXPECT_EQ(read.pixelSize, 16u);
    EXPECT_EQ(read.ascent, 0u);
    EXPECT_EQ(read.glyphs, (std::map<uint32_t, uint32_t>{{66, 4}}));
    EXPECT_TRUE(read.advances.empty());
}

TEST(FontMetadataTest, DamagedBlocksAreRefused)
{
    qoFontMetadata metadata;
    metadata.pixelSize = 20;
    metadata.glyphs = {{65, 0}, {66, 1}};
    Bytes good = WriteFontMetadata(metadata);

    // Three damaged copies of a valid two-glyph block are made: the last magic byte changed, the
    // glyph count made enormous, and the block cut short.
    Bytes wrongMagic = good;
    wrongMagic[5] = 'X';
    // A glyph count far beyond the block's bytes.
    Bytes hugeCount = good;
    // Setting bytes 20 and 23 of the little-endian count turns 2 into 0x7F0000FF, over two billion
    // entries for a block of 32 + 2 × 8 = 48 bytes.
    hugeCount[20] = 0xFF;
    hugeCount[23] = 0x7F;
    // Thirty bytes stop inside the first glyph entry, which spans bytes 24–31.
    Bytes truncated(good.begin(), good.begin() + 30);
    for (const Bytes* bad : {&wrongMagic, &hugeCount, &truncated})
    {
        qoFontMetadata read;
        const std::string log =
            Captured([&] { EXPECT_FALSE(ReadFontMetadata(read, bad->data(), bad->size())); });
        EXPECT_EQ(log, "Font meta data invalid!\n");
        // Whatever is stored before the failure never exceeds the two entries the block could
        // actually hold, so the huge count is not believed.
        EXPECT_LE(read.glyphs.size(), 2u);
    }
    // A wrong magic is refused before any field is stored, so a fresh metadata stays at its
    // defaults.
    qoFontMetadata read;
    Captured([&] { ReadFontMetadata(read, wrongMagic.data(), wrongMagic.size()); });
    EXPECT_TRUE(read.glyphs.empty());
    EXPECT_EQ(read.pixelSize, 0u);
}

// Each test gets its own temporary directory as the working directory, with content_src/fonts
// holding the face. dir is declared before cwd, so the directory exists before the switch into it,
// and it is removed only after cwd has restored the old working directory.
class FontBuilderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories("content_src/fonts");
        fs::copy_file(kDejaVu, "content_src/fonts/DejaVuSans.ttf");
    }
    TempDir dir;
    ScopedWorkingDir cwd{dir.path()};
};

TEST_F(FontBuilderTest, GlyphsAreRenderedIntoFramesInCodeOrder)
{
    qoSpriteManager manager(nullptr);
    qoFontLibrary library;
    std::string log;
    {
        qoFontBuilder builder(&manager, &library);
        // AddFont prints the glyph and frame counts checked below; BuildFont's output is
        // discarded.
        log = Captured([&] { builder.AddFont("DejaVuSans.ttf", "dejavu", 20); });
        // A font not yet in the set is queued, so Pending reports work left for BuildFont.
        EXPECT_TRUE(builder.Pending());
        Captured([&] { builder.BuildFont(); });
    }
    EXPECT_NE(log.find("Glyph count: "), std::string::npos) << log;
    const qoFontMetadata* font = library.FindFont("dejavu", 20);
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->sprite, nullptr);
    // The sprite is named after the font name and the pixel size, joined by an underscore.
    EXPECT_EQ(font->sprite->name, "dejavu_20");
    EXPECT_EQ(font->pixelSize, 20u);
    EXPECT_GT(font->ascent, 10u);
    EXPECT_LT(font->ascent, 25u);

    // Ordinals count the frames without gaps, up to and including code 1024: every mapped code has its
    // own frame, as many as the glyphs counted.
    uint32_t expected = 0;
    // The map walks codes in ascending order, so this also checks that frame order follows code
    // order.
    for (const auto& [code, ordinal] : font->glyphs)
    {
        EXPECT_EQ(ordinal, expected++) << code;
    }
    EXPECT_EQ(font->sprite->FrameCount(), expected);
    const std::string count = std::to_string(expected) + "\n";
    EXPECT_NE(log.find("Glyph count: " + count), std::string::npos) << log;
    EXPECT_NE(log.find("Frame count: " + count), std::string::npos) << log;
    ASSERT_EQ(font->glyphs.count(1024), 1u) << "the face has a glyph at 1024";
    ASSERT_EQ(font->glyphs.count(1023), 1u) << "the face has a glyph at 1023";
    // Code 1024 holding the last ordinal means no mapped code lies above it.
    EXPECT_EQ(font->glyphs.at(1024), expected - 1);
    // At 20 pixels the face's 'A' advances 14 pixels; the space draws nothing but must still
    // advance.
    EXPECT_EQ(font->advances.at('A'), 14u);
    EXPECT_GT(font->advances.at(' '), 0u);

    // The frame of a code is its rendered glyph placed at its origin: white, coverage in alpha. Code 1024
    // is drawn from its own frame like 'A'.
    library.LoadFace("content_src/fonts/DejaVuSans.ttf");
    // The library renders with the same face and size, so its output can be compared with the
    // stored frames.
    library.SetPixelSize(20);
    const SpriteSet* set = manager.FindSpriteSet("fonts");
    for (const uint32_t code : {uint32_t('A'), 1024u})
    {
        SCOPED_TRACE(code);
        qoImage rendered;
        GlyphPlacement placement;
        // RenderGlyph returns zero on failure; on success the placement's left and right span
        // exactly the rendered width.
        ASSERT_NE(library.RenderGlyph(code, rendered, placement), 0u);
        EXPECT_EQ(placement.right - placement.left, int(rendered.Width()));
        qoImage frame;
        ASSERT_TRUE(ExtractSpriteFrame(*set, *font->sprite, font->glyphs.at(code), frame));
        const SpriteRect16& b = font->sprite->frames[font->glyphs.at(code)].bounds;
        uint32_t covered = 0;
        for (uint32_t y = 0; y < rendered.Height(); ++y)
            for (uint32_t x = 0; x < rendered.Width(); ++x)
            {
                const uint32_t a = rendered.GetPixel(x, y) >> 24;
                // Placement and frame bounds are both offsets from the glyph origin, so
                // subtracting both turns a rendered column into a frame column. For example, x = 5
                // with placement.left 1 and b.left 0 reads frame column 4.
                const int32_t fx = int32_t(x) - placement.left - b.left;
                const int32_t fy = int32_t(y) - placement.top - b.top;
                // Each frame pixel repeats the coverage in all four channels, so a coverage of
                // 0x80 must read 0x80808080: white scaled by alpha.
                ASSERT_EQ(frame.GetPixel(uint32_t(fx), uint32_t(fy)), a << 24 | a << 16 | a << 8 | a);
                covered += a != 0;
            }
        // More than 20 covered pixels rules out a blank frame.
        EXPECT_GT(covered, 20u);
        // The glyph sits on the baseline: its bottom row is at about y = 0 relative to the origin.
        EXPECT_NEAR(b.bottom, 2, 1);
    }

    // The metadata travels in the set file.
    qoSpriteManager reloaded(nullptr);
    // A fresh manager reads the set file written by the build, which must carry the metadata block
    // in the sprite's extra data.
    Captured([&] { reloaded.LoadSpriteSet("fonts"); });
    const Sprite* sprite = reloaded.FindSpriteSet("fonts")->FindSprite("dejavu_20");
    ASSERT_NE(sprite, nullptr);
    qoFontMetadata read;
    ASSERT_TRUE(ReadFontMetadata(read, sprite->extraData.data(), sprite->extraData.size()));
    EXPECT_EQ(read.glyphs, font->glyphs);
    EXPECT_EQ(read.advances, font->advances);
    EXPECT_EQ(read.ascent, font->ascent);
}

TEST_F(FontBuilderTest, FontsInTheSetAreFoundAndSurviveARebuild)
{
    qoSpriteManager manager(nullptr);
    qoFontLibrary library;
    {
        qoFontBuilder builder(&manager, &library);
        Captured(
            [&]
            {
                builder.AddFont("DejaVuSans.ttf", "dejavu", 20);
                builder.BuildFont();
            });
    }
    // The set pointer is taken here and used again after the later rebuild, so the test expects
    // the rebuild to update this same set object.
    const SpriteSet* set = manager.FindSpriteSet("fonts");
    // A copy is kept, so the old glyph map and sprite pointer stay available for comparison after
    // the rebuild.
    const qoFontMetadata before = *library.FindFont("dejavu", 20);
    const uint32_t frameOfA = before.glyphs.at('A');
    qoImage glyphBefore;
    ASSERT_TRUE(ExtractSpriteFrame(*set, *before.sprite, frameOfA, glyphBefore));
    const SpriteRect16 boundsBefore = before.sprite->frames[frameOfA].bounds;

    // A builder of a later run finds the built font without rendering, and a new size rebuilds the set.
    qoFontLibrary later;
    qoFontBuilder builder(&manager, &later);
    // With the font already in the set, AddFont neither renders nor logs, and it queues nothing.
    std::string log = Captured([&] { builder.AddFont("DejaVuSans.ttf", "dejavu", 20); });
    EXPECT_EQ(log, "");
    EXPECT_FALSE(builder.Pending());
    ASSERT_NE(later.FindFont("dejavu", 20), nullptr);
    EXPECT_EQ(later.FindFont("dejavu", 20)->glyphs, before.glyphs);
    // The metadata is recovered from the existing sprite, so it points at the very sprite the
    // first build made.
    EXPECT_EQ(later.FindFont("dejavu", 20)->sprite, before.sprite);

    Captured(
        [&]
        {
            // A size not yet in the set is queued. Building it must keep the 20-pixel sprite
            // beside the new 12-pixel one.
            builder.AddFont("DejaVuSans.ttf", "dejavu", 12);
            builder.BuildFont();
        });
    ASSERT_EQ(set->SpriteCount(), 2u);
    const qoFontMetadata* kept = later.FindFont("dejavu", 20);
    ASSERT_EQ(kept->sprite, set->FindSprite("dejavu_20")) << "metadata follows the rebuilt sprite";
    EXPECT_EQ(kept->sprite->FrameCount(), before.glyphs.size());
    // The kept font's frame of 'A' must have the same bounds and identical pixels after the
    // rebuild.
    EXPECT_EQ(kept->sprite->frames[frameOfA].bounds, boundsBefore);
    qoImage glyphAfter;
    ASSERT_TRUE(ExtractSpriteFrame(*set, *kept->sprite, frameOfA, glyphAfter));
    ASSERT_EQ(glyphAfter.Width(), glyphBefore.Width());
    ASSERT_EQ(glyphAfter.Height(), glyphBefore.Height());
    for (uint32_t i = 0; i < glyphAfter.Width() * glyphAfter.Height(); ++i)
        ASSERT_EQ(glyphAfter.Pixels()[i], glyphBefore.Pixels()[i]) << i;
    qoFontMetadata block;
    // The block stored on the rebuilt sprite must still decode to the original glyph map.
    ASSERT_TRUE(ReadFontMetadata(block, kept->sprite->extraData.data(), kept->sprite->extraData.size()));
    EXPECT_EQ(block.glyphs, before.glyphs);
    ASSERT_NE(later.FindFont("dejavu", 12), nullptr);
    EXPECT_EQ(later.FindFont("dejavu", 12)->sprite, set->FindSprite("dejavu_12"));

    qoSpriteManager reloaded(nullptr);
    // The rewritten file must hold both sprites when loaded from disk.
    Captured([&] { reloaded.LoadSpriteSet("fonts"); });
    EXPECT_EQ(reloaded.FindSpriteSet("fonts")->SpriteCount(), 2u);
}

TEST_F(FontBuilderTest, AMissingFaceGivesAnEmptyFont)
{
    qoSpriteManager manager(nullptr);
    qoFontLibrary library;
    qoFontBuilder builder(&manager, &library);
    // Face names resolve under content_src/fonts. A missing file logs a load error and then a size
    // error, and each message is followed by the path.
    const std::string log = Captured([&] { builder.AddFont("none.ttf", "none", 20); });
    EXPECT_NE(log.find("Error loading font face:\n content_src/fonts/none.ttf\n"), std::string::npos) << log;
    // Every line about the face names its file.
    EXPECT_NE(log.find("Error setting font pixel size.\n content_src/fonts/none.ttf\n"), std::string::npos)
        << log;
    // The font is still registered, with zero glyphs and zero frames.
    EXPECT_NE(log.find("Glyph count: 0\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Frame count: 0\n"), std::string::npos) << log;
    const qoFontMetadata* font = library.FindFont("none", 20);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->glyphs.empty());
    EXPECT_TRUE(font->advances.empty());
    // The font is registered only under the requested size.
    EXPECT_EQ(library.FindFont("none", 21), nullptr);
}
TEST_F(FontBuilderTest, AKeptFontWhosePagesDoNotInflateStillSurvivesARebuild)
{
    {
        // Writes a set file by hand before any builder runs: one sprite, broken_10, with two
        // frames on page 0, and a page whose four bytes are not compressed pixel data.
        SpriteSet set(nullptr, 0, "fonts");
        auto sprite = CreateSprite(2, 2);
        sprite->name = "broken_10";
        for (uint32_t f = 0; f < 2; ++f)
        {
            sprite->frames[f] = SpriteFrame{0, uint16_t(f), {-3, -1, 5, 6}, {}, 1, f, 0};
            sprite->pieces[f] = SpritePiece{0, 0, 0, 8, 7, -1, -3};
        }
        // Arbitrary extra data, so the check below shows it is carried across the rebuild byte for
        // byte.
        sprite->extraData = {1, 2, 3};
        set.AddSprite(std::move(sprite));
        // Page data is allocated from the memory pool before it is handed to the set.
        auto* junk = static_cast<uint8_t*>(PoolAlloc(4));
        std::memcpy(junk, "junk", 4);
        set.AddPage(0, 0, junk, 4);
        // The set is written to disk and then cleared, leaving only the file for the builder to
        // find.
        WriteSpriteSet(set);
        ClearSet(set);
    }
    qoSpriteManager manager(nullptr);
    qoFontLibrary library;
    qoFontBuilder builder(&manager, &library);
    Captured(
        [&]
        {
            // Building another font rewrites the set. The broken sprite must come through with its
            // frame count and extra data even though its page cannot be decoded.
            builder.AddFont("DejaVuSans.ttf", "dejavu", 10);
            builder.BuildFont();
        });
    const SpriteSet* set = manager.FindSpriteSet("fonts");
    ASSERT_EQ(set->SpriteCount(), 2u);
    const Sprite* kept = set->FindSprite("broken_10");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->FrameCount(), 2u);
    EXPECT_EQ(kept->extraData, (std::vector<uint8_t>{1, 2, 3}));
    ASSERT_NE(set->FindSprite("dejavu_10"), nullptr);
    // More than 90 frames shows the new font was fully rendered despite the broken neighbour.
    EXPECT_GT(set->FindSprite("dejavu_10")->FrameCount(), 90u);
}
} // namespace
