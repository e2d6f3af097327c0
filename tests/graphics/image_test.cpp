/*
 * Tests qoImage, a 32-bit-per-pixel image. The cases cover creation limits, trimming to visible
 * pixels, clipped and scaled copies, vertical flipping, half-size averaging, sharpening, the
 * transparency check and wrapping a caller's buffer. As the expected trims show, ImageRect holds
 * top, left, bottom, right, with exclusive bottom and right. Number and N give every pixel a word
 * built from its coordinates, so a misplaced copy reveals which source pixel landed where.
 */
#include "graphics/image.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Fills an image with distinct words so misplaced copies show.
void Number(qoImage& image)
{
    // Word layout: full alpha, the row shifted into bits 8 and up, the column in the low byte, so
    // (2, 1) gives 0xFF000102; sizes stay below 256 to keep the words distinct.
    for (uint32_t y = 0; y < image.Height(); ++y)
        for (uint32_t x = 0; x < image.Width(); ++x)
            image.SetPixel(x, y, 0xFF000000u | (y << 8) | x);
}

// Collects one row as words for whole-row comparisons.
std::vector<uint32_t> Row(const qoImage& image, uint32_t y)
{
    std::vector<uint32_t> row;
    for (uint32_t x = 0; x < image.Width(); ++x)
        row.push_back(image.GetPixel(x, y));
    return row;
}

TEST(Image, NewImageIsEmptyAndOwning)
{
    // A default image has no buffer, yet it counts as owning and reports no transparency.
    qoImage image;
    EXPECT_EQ(image.Width(), 0u);
    EXPECT_EQ(image.Height(), 0u);
    EXPECT_TRUE(image.Owns());
    EXPECT_EQ(image.Pixels(), nullptr);
    EXPECT_FALSE(image.HasTransparency());
}

TEST(Image, CreateRefusesSizesBeyondTheLimit)
{
    qoImage image;
    // Four bytes per pixel: 3 × 2 × 4 = 24.
    ASSERT_TRUE(image.Create(3, 2));
    EXPECT_EQ(image.ByteSize(), 24u);
    // A refused Create leaves the image empty, dropping the earlier 3 × 2 buffer as well.
    EXPECT_FALSE(image.Create(qoImage::kMaxDimension + 1, 1));
    EXPECT_EQ(image.Width(), 0u);
    EXPECT_EQ(image.Pixels(), nullptr);
    EXPECT_FALSE(image.Create(70000, 70000));
}

// One trim scenario: the pixels made visible and the bounds expected.
struct TrimCase
{
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> visible;
    ImageRect expected;
};

TEST(Image, TrimBoundsCoversVisiblePixels)
{
    // Each case uses an image 8 wide and 10 high. For the single pixel at x 3, y 5, the bounds are
    // top 5, left 3, bottom 6, right 4, and the exclusive ends enclose one pixel. A fully
    // transparent image gives an all-zero rectangle.
    const TrimCase cases[] = {
        {"fully transparent", {}, {0, 0, 0, 0}},
        {"single pixel at 3,5", {{3, 5}}, {5, 3, 6, 4}},
        {"corners", {{0, 0}, {7, 9}}, {0, 0, 10, 8}},
        {"last row only", {{2, 9}, {4, 9}}, {9, 2, 10, 5}},
    };
    for (const TrimCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        qoImage image;
        ASSERT_TRUE(image.Create(8, 10));
        image.Clear();
        // Colour without alpha does not count as visible.
        image.SetPixel(1, 1, 0x00FFFFFF);
        for (auto [x, y] : c.visible)
            image.SetPixel(x, y, 0x01000000);
        EXPECT_EQ(image.TrimBounds(), c.expected);
    }
}

// One blit: a source rectangle in the 5 × 5 numbered image, a destination corner in the 4 × 3
// target, and the expected 12 target words row by row.
struct BlitCase
{
    const char* name;
    ImageRect source;
    int32_t x, y;
    // Expected destination word per pixel of a 4 x 3 target, 0 where nothing was copied.
    std::vector<uint32_t> expected;
};

// The same word Number writes at column x, row y, used to build expected values.
uint32_t N(uint32_t x, uint32_t y)
{
    return 0xFF000000u | (y << 8) | x;
}

TEST(Image, BlitClipsAgainstBothImages)
{
    // In "negative source left", the case asks for columns -1 to 1 of row 0 placed at column 0.
    // Column -1 is cut off and the destination shifts right by one, so N(0, 0) and N(1, 0) land at
    // columns 1 and 2 of row 2, indexes 9 and 10.
    const BlitCase cases[] = {
        {"plain", {0, 0, 2, 2}, 1, 1, {0, 0, 0, 0, 0, N(0, 0), N(1, 0), 0, 0, N(0, 1), N(1, 1), 0}},
        {"negative destination x copies from column -x",
         {0, 0, 1, 4},
         -2,
         0,
         {N(2, 0), N(3, 0), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"negative source left moves the destination",
         {0, -1, 1, 2},
         0,
         2,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, N(0, 0), N(1, 0), 0}},
        {"source larger than the source image is cut",
         {3, 4, 100, 100},
         0,
         0,
         {N(4, 3), 0, 0, 0, N(4, 4), 0, 0, 0, 0, 0, 0, 0}},
        {"destination past the right edge copies nothing", {0, 0, 2, 2}, 4, 0, std::vector<uint32_t>(12, 0)},
        {"destination far negative copies nothing", {0, 0, 2, 2}, -10, -10, std::vector<uint32_t>(12, 0)},
        {"clipped at the bottom right",
         {0, 0, 5, 5},
         2,
         1,
         {0, 0, 0, 0, 0, 0, N(0, 0), N(1, 0), 0, 0, N(0, 1), N(1, 1)}},
    };
    qoImage source;
    ASSERT_TRUE(source.Create(5, 5));
    Number(source);
    for (const BlitCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        qoImage target;
        ASSERT_TRUE(target.Create(4, 3));
        // Clear zeroes every word, so pixels that were not copied read 0.
        target.Clear();
        target.Blit(source, c.source, c.x, c.y);
        EXPECT_EQ(std::vector<uint32_t>(target.Pixels(), target.Pixels() + 12), c.expected);
    }
}

TEST(Image, FlipVerticalSwapsRows)
{
    qoImage one;
    ASSERT_TRUE(one.Create(3, 1));
    Number(one);
    // A single-row image must come back unchanged.
    one.FlipVertical();
    EXPECT_EQ(Row(one, 0), (std::vector<uint32_t>{N(0, 0), N(1, 0), N(2, 0)}));

    qoImage three;
    ASSERT_TRUE(three.Create(2, 3));
    Number(three);
    // With three rows, the middle row stays in place and the outer two swap.
    three.FlipVertical();
    EXPECT_EQ(Row(three, 0), (std::vector<uint32_t>{N(0, 2), N(1, 2)}));
    EXPECT_EQ(Row(three, 1), (std::vector<uint32_t>{N(0, 1), N(1, 1)}));
    EXPECT_EQ(Row(three, 2), (std::vector<uint32_t>{N(0, 0), N(1, 0)}));
}

TEST(Image, HalfSizeAveragesEachChannelInPlace)
{
    qoImage source;
    ASSERT_TRUE(source.Create(4, 2));
    // Each channel sums to a value that truncates when divided by 4.
    source.SetPixel(0, 0, 0xFF010203);
    source.SetPixel(1, 0, 0x00000000);
    source.SetPixel(0, 1, 0x00000000);
    source.SetPixel(1, 1, 0x01020304);
    // The right 2 × 2 block is uniform, so its average equals the input exactly.
    for (uint32_t x = 2; x < 4; ++x)
        for (uint32_t y = 0; y < 2; ++y)
            source.SetPixel(x, y, 0x80FF4000);
    qoImage half;
    ASSERT_TRUE(half.Create(2, 1));
    // Each destination pixel averages the 2 × 2 source block under it, channel by channel, with
    // truncation.
    half.HalfSize(source);
    EXPECT_EQ(half.GetPixel(0, 0), 0x40000101u); // (255+1)/4, (1+2)/4, (2+3)/4, (3+4)/4
    EXPECT_EQ(half.GetPixel(1, 0), 0x80FF4000u);
}

TEST(Image, ScaledBlitCopiesAtEqualSizeAndAveragesWhenShrinking)
{
    qoImage source;
    ASSERT_TRUE(source.Create(4, 4));
    Number(source);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            source.SetPixel(x, y, ((x + y) % 2) ? 0xFFFFFFFF : 0xFF000000);

    qoImage same;
    ASSERT_TRUE(same.Create(4, 4));
    same.Clear();
    // At equal size, the scaled copy is exact.
    same.ScaledBlit(source, {0, 0, 4, 4}, {0, 0, 4, 4});
    for (uint32_t y = 0; y < 4; ++y)
        EXPECT_EQ(Row(same, y), Row(source, y));

    // A 2:1 shrink of a checkerboard gives mid grey with full alpha; outside pixels stay cleared.
    qoImage small;
    ASSERT_TRUE(small.Create(3, 3));
    small.Clear();
    // The 4 × 4 source fills the 2 × 2 area from (1, 1) to (3, 3). Each destination pixel covers
    // two white and two black pixels: (255 + 255) / 4 = 127 = 0x7F.
    small.ScaledBlit(source, {0, 0, 4, 4}, {1, 1, 3, 3});
    EXPECT_EQ(small.GetPixel(0, 0), 0u);
    for (uint32_t y = 1; y < 3; ++y)
        for (uint32_t x = 1; x < 3; ++x)
            EXPECT_EQ(small.GetPixel(x, y), 0xFF7F7F7Fu) << x << "," << y;
    // A destination rectangle reaching past the image is clipped, not written out of bounds.
    small.ScaledBlit(source, {0, 0, 4, 4}, {-2, -2, 5, 5});
}

TEST(Image, SharpenKeepsFlatAreasAndLiftsAPeak)
{
    qoImage image;
    ASSERT_TRUE(image.Create(3, 3));
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 3; ++x)
            image.SetPixel(x, y, 0xFF404040);
    // A flat image differs nowhere from its neighbourhood, so sharpening leaves it unchanged.
    image.Sharpen();
    for (uint32_t y = 0; y < 3; ++y)
        EXPECT_EQ(Row(image, y), (std::vector<uint32_t>(3, 0xFF404040)));

    image.SetPixel(1, 1, 0xFF808080);
    image.Sharpen();
    // Centre: 0x80/255 + (0x80 - 0x40)/255 x 0.25 = 0x90 (truncated); alpha stays 255.
    EXPECT_EQ(image.GetPixel(1, 1), 0xFF909090u);
    // An edge neighbour of the peak: the average includes the peak, so it drops below 0x40.
    EXPECT_LT(image.GetPixel(1, 0) & 0xFF, 0x40u);
    EXPECT_EQ(image.GetPixel(1, 0) >> 24, 0xFFu);
}

TEST(Image, HasTransparencyLooksAtAlphaOnly)
{
    qoImage image;
    ASSERT_TRUE(image.Create(2, 2));
    for (uint32_t i = 0; i < 4; ++i)
        image.Pixels()[i] = 0xFF000000;
    EXPECT_FALSE(image.HasTransparency());
    // An alpha of 0xFE, one below opaque, is enough; the colour bits play no part.
    image.SetPixel(1, 1, 0xFEFFFFFF);
    EXPECT_TRUE(image.HasTransparency());
}

TEST(Image, WrappedPixelsAreNotFreed)
{
    std::vector<uint32_t> pixels(6, 0x11223344);
    {
        qoImage image;
        // Wrap points the image at the caller's buffer without taking ownership of it.
        image.Wrap(pixels.data(), 3, 2);
        EXPECT_FALSE(image.Owns());
        EXPECT_EQ(image.GetPixel(2, 1), 0x11223344u);
        // Clear writes through to the borrowed buffer.
        image.Clear();
    }
    // The vector is still intact after the image is destroyed, and the cleared word shows the
    // writes reached it.
    EXPECT_EQ(pixels[5], 0u);
}
} // namespace
