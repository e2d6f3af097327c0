/*
 * Exercises qoRectPacker::PackRects. It takes a count, the input rectangles, an output array of
 * the same length, a page size, a cell step and an align flag, and returns the area of the page it
 * packed into, or 0 when the set does not fit. Table cases pin exact placements. Separate tests
 * cover oversized input, the choice between candidate pages of equal area, and cell alignment. A
 * seeded random run checks only invariants: sizes are kept, nothing overlaps, nothing is negative
 * and everything lies inside the returned area. ImageRect fields are always given in the order
 * top, left, bottom, right.
 */
#include "graphics/rect_packer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
// Builds a rectangle at the origin from a width and height; because the fields run top, left,
// bottom, right, h lands in bottom and w in right.
ImageRect Size(int32_t w, int32_t h)
{
    return ImageRect{0, 0, h, w};
}

bool Overlap(const ImageRect& a, const ImageRect& b)
{
    // Half-open test: two rectangles that only share an edge, such as a.right == b.left, do not
    // count as overlapping.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The side lengths the candidate grid tries, as the packer computes them.
uint32_t Candidate(uint32_t page, int i)
{
    const float f = static_cast<float>(i) / 32.0f;
    // Interpolates from 1 at i = 0 to page at i = 32 and truncates. For page 64 and i = 2, f =
    // 0.0625 and 0.9375 + 4 = 4.9375 gives 4. For page 33 the result is exactly 1 + i.
    return static_cast<uint32_t>((1.0f - f) + static_cast<float>(page) * f);
}

struct PackCase
{
    const char* name;
    std::vector<ImageRect> input;
    uint32_t page;
    uint32_t step;
    bool align;
    // 0 means any non-zero area is accepted instead of an exact value.
    uint32_t area;
    std::vector<ImageRect> expected;
};

TEST(RectPacker, PlacesCasesAsExpected)
{
    // An empty input still reports area 1. Rectangles of zero or negative width are parked on the
    // same 1 x 1 spot rather than rejected. A 64 x 64 rectangle fills the 64 page exactly.
    const PackCase cases[] = {
        {"no rectangles fit the 1 x 1 page", {}, 64, 0, false, 1, {}},
        {"empty rectangle parks at 0,0,1,1",
         {Size(0, 5), Size(-3, 2)},
         64,
         0,
         false,
         1,
         {{0, 0, 1, 1}, {0, 0, 1, 1}}},
        {"exact fit", {Size(64, 64)}, 64, 0, false, 64 * 64, {{0, 0, 64, 64}}},
        // Equal leftovers cut horizontally: the second rectangle goes below the first, not beside it.
        {"equal leftovers cut horizontally",
         {Size(32, 32), Size(64, 32)},
         64,
         0,
         false,
         64 * 64,
         {{0, 0, 32, 32}, {32, 0, 64, 64}}},
        // Heights run 1, 2, 4, ... for page 64: a 1 x 3 rectangle needs the 1 x 4 page.
        {"single thin rectangle", {Size(1, 3)}, 64, 0, false, 1 * Candidate(64, 2), {{0, 0, 3, 1}}},
    };
    for (const PackCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh packer per case, so nothing from one case can carry into the next.
        qoRectPacker packer;
        // Output is sized to the input so PackRects has one slot per input index.
        std::vector<ImageRect> out(c.input.size());
        const uint32_t area = packer.PackRects(static_cast<uint32_t>(c.input.size()), c.input.data(),
                                               out.data(), c.page, c.step, c.align);
        if (c.area != 0)
        {
            EXPECT_EQ(area, c.area);
        }
        else
        {
            EXPECT_GT(area, 0u);
        }
        EXPECT_EQ(out, c.expected);
    }
}

TEST(RectPacker, TooLargeLeavesOutputUntouched)
{
    qoRectPacker packer;
    // Size(65, 1) is one wider than the 64 page, so the whole pack fails. The sentinel 7s then
    // show that not even the 10 x 10 rectangle was written.
    const std::vector<ImageRect> in = {Size(10, 10), Size(65, 1)};
    std::vector<ImageRect> out(2, ImageRect{7, 7, 7, 7});
    EXPECT_EQ(packer.PackRects(2, in.data(), out.data(), 64, 0, false), 0u);
    EXPECT_EQ(out, std::vector<ImageRect>(2, ImageRect{7, 7, 7, 7}));
    // Together they need more than the page even though each fits alone.
    const std::vector<ImageRect> two = {Size(64, 40), Size(64, 40)};
    EXPECT_EQ(packer.PackRects(2, two.data(), out.data(), 64, 0, false), 0u);
}

TEST(RectPacker, EqualAreasKeepTheSmallerWidthIndex)
{
    // Page 33: candidate sizes are 1..33 exactly. A 2 x 2 square fits 2 x 2 first (area 4); a 1 x 4
    // strip could use 1 x 4 or 2 x 2 or 4 x 1: the narrowest wins.
    qoRectPacker packer;
    const std::vector<ImageRect> strip = {Size(1, 4)};
    std::vector<ImageRect> out(1);
    // Confirms that the grid step is one: 1 + 32 × (1/32) is exactly 2, so every side from 1 to 33
    // is a candidate.
    ASSERT_EQ(Candidate(33, 1), 2u);
    EXPECT_EQ(packer.PackRects(1, strip.data(), out.data(), 33, 0, false), 4u);
    // The strip keeps its shape at the origin, with bottom 4 and right 1.
    EXPECT_EQ(out[0], (ImageRect{0, 0, 4, 1}));
    // Two 2 x 1 rectangles could sit side by side in a 4 x 1 page or stack in a 2 x 2 one, both of
    // area 4. The expected outputs stack them at width 2, in rows 0..1 and 1..2.
    const std::vector<ImageRect> pair = {Size(2, 1), Size(2, 1)};
    out.resize(2);
    EXPECT_EQ(packer.PackRects(2, pair.data(), out.data(), 33, 0, false), 4u);
    EXPECT_EQ(out[0], (ImageRect{0, 0, 1, 2}));
    EXPECT_EQ(out[1], (ImageRect{1, 0, 2, 2}));
}

struct AlignCase
{
    const char* name;
    int32_t firstWidth; // placed first so the second starts beside it
    int32_t width;
    // Left edge expected for the second rectangle when the cell step is 100.
    int32_t expectedLeft;
};

TEST(RectPacker, AlignedInsertMovesOnlyWhatStraddlesCells)
{
    // A rectangle narrower than a cell moves to the next boundary only if it would cross one. 70 +
    // 40 = 110 crosses 100, so it starts at 100, while 70 + 30 = 100 ends on the boundary and
    // stays. One wider than a cell (150) starts on a multiple of 100.
    const AlignCase cases[] = {
        {"40 wide at 70 moves to the next cell", 70, 40, 100},
        {"20 wide at 70 stays", 70, 20, 70},
        {"150 wide at 70 starts on a cell", 70, 150, 100},
        {"30 wide at 70 ends exactly on the boundary", 70, 30, 70},
    };
    for (const AlignCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both as tall as the largest page, so the second can only go beside the first.
        const std::vector<ImageRect> in = {Size(c.firstWidth, 400), Size(c.width, 400)};
        std::vector<ImageRect> out(2);
        qoRectPacker packer;
        ASSERT_GT(packer.PackRects(2, in.data(), out.data(), 400, 100, true), 0u);
        // The first rectangle sits at the origin and spans the full 400 height.
        EXPECT_EQ(out[0], (ImageRect{0, 0, 400, c.firstWidth}));
        EXPECT_EQ(out[1].left, c.expectedLeft);
        EXPECT_EQ(out[1].top, 0);
    }
}

TEST(RectPacker, RandomSetsNeverOverlapAndStayInsideThePage)
{
    // The fixed seed makes all 60 rounds reproducible.
    std::mt19937 random(12345);
    for (int round = 0; round < 60; ++round)
    {
        const uint32_t count = 1 + random() % 40;
        // Rounds cycle through no step, step 100 without alignment, and step 100 with alignment.
        const uint32_t step = round % 3 == 0 ? 0 : 100;
        const bool align = round % 3 == 2;
        std::vector<ImageRect> in(count);
        for (ImageRect& r : in)
        {
            // Corners start anywhere in -25..24 and sides run 0..159. Some inputs are therefore
            // empty, and input offsets must not leak into output positions.
            const int32_t x = static_cast<int32_t>(random() % 50) - 25;
            const int32_t y = static_cast<int32_t>(random() % 50) - 25;
            r = ImageRect{y, x, y + static_cast<int32_t>(random() % 160),
                          x + static_cast<int32_t>(random() % 160)};
        }
        std::vector<ImageRect> out(count);
        qoRectPacker packer;
        const uint32_t page = 1200;
        const uint32_t area = packer.PackRects(count, in.data(), out.data(), page, step, align);
        ASSERT_GT(area, 0u) << "round " << round;
        int32_t maxRight = 0, maxBottom = 0;
        for (uint32_t k = 0; k < count; ++k)
        {
            const int32_t w = in[k].Width(), h = in[k].Height();
            // Empty inputs all share {0, 0, 1, 1}. They are checked for that spot and left out of
            // the overlap checks, where they would collide with each other.
            if (w <= 0 || h <= 0)
            {
                EXPECT_EQ(out[k], (ImageRect{0, 0, 1, 1}));
                continue;
            }
            EXPECT_EQ(out[k].Width(), w);
            EXPECT_EQ(out[k].Height(), h);
            EXPECT_GE(out[k].left, 0);
            EXPECT_GE(out[k].top, 0);
            maxRight = std::max(maxRight, out[k].right);
            maxBottom = std::max(maxBottom, out[k].bottom);
            // Only rectangles wider than the 100 step are required to start on a boundary;
            // narrower ones may sit between boundaries, as in the aligned-insert cases.
            if (align && w > 100)
            {
                EXPECT_EQ(out[k].left % 100, 0) << "round " << round << " rect " << k;
            }
            // Pairwise check against every earlier non-empty placement.
            for (uint32_t m = 0; m < k; ++m)
            {
                if (in[m].Width() > 0 && in[m].Height() > 0)
                {
                    EXPECT_FALSE(Overlap(out[k], out[m])) << "round " << round << " rects " << m << ", " << k;
                }
            }
        }
        // Every placement lies inside one of the candidate pages whose area was returned.
        EXPECT_LE(static_cast<uint64_t>(maxRight) * maxBottom, area);
    }
}
} // namespace
