#include "world/scene/scene.h"
#include "world/scene/scene_tiles.h"
#include "world/segments/segment_manager.h"
#include "world/tiles/tile_access.h"
#include "world/tiles/tile_edges.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TileCell Tile(int shape, uint8_t spriteTile = 1, bool solid = true, uint8_t spriteSet = 1)
{
    return TileCell::Make(solid, shape, spriteSet, spriteTile, 0);
}

TEST(TileEdges, FirstStageDecidesEachSideFromItsNeighbour)
{
    const TileCell empty;
    struct Case
    {
        const char* what;
        TileCell tile;
        TileCell neighbour;
        int side;
        bool flag;
        bool edge;
        bool collision;
    };
    const Case cases[] = {
        {"open top", Tile(0), empty, kSideTop, true, true, true},
        {"open top, no sprite flag", Tile(0), empty, kSideTop, false, true, true},
        {"covered by the same sprite", Tile(0), Tile(0), kSideTop, true, false, false},
        {"covered by another sprite takes the flag", Tile(0), Tile(0, 2), kSideTop, true, true, false},
        {"covered, flag clear", Tile(0), Tile(0, 2), kSideTop, false, false, false},
        {"top under a ceiling slope", Tile(0), Tile(13), kSideTop, false, true, true},
        {"top under a -91 slope", Tile(0), Tile(11), kSideTop, false, true, true},
        {"top under a floor slope stays covered", Tile(0), Tile(1), kSideTop, false, false, false},
        {"bottom over a floor slope", Tile(0), Tile(1), kSideBottom, false, true, true},
        {"bottom over a flat floor", Tile(0), Tile(0, 2), kSideBottom, false, false, false},
        {"bottom over a steep floor slope", Tile(0), Tile(15), kSideBottom, false, true, true},
        {"bottom over a wall slope", Tile(0), Tile(3), kSideBottom, false, false, false},
        {"left beside a positive angle", Tile(0), Tile(17), kSideLeft, false, true, true},
        {"left beside a negative angle", Tile(0), Tile(20), kSideLeft, false, false, false},
        {"right beside a negative angle", Tile(0), Tile(20), kSideRight, false, true, true},
        {"right beside a positive angle", Tile(0), Tile(17), kSideRight, false, false, false},
        {"a 45-degree top is always exposed", Tile(17), Tile(0), kSideTop, false, true, true},
        {"a 64-degree top is never an edge", Tile(15), empty, kSideTop, true, false, false},
        {"a second-half 116 hides its top", Tile(4), empty, kSideTop, true, false, false},
        {"a first-half 116 shows its top", Tile(3), empty, kSideTop, true, true, true},
        {"a ceiling slope exposes its bottom", Tile(18), Tile(0), kSideBottom, false, true, true},
        {"a 116 slope hides its bottom", Tile(3), empty, kSideBottom, true, false, false},
        {"a -64 slope exposes its left", Tile(7), Tile(0), kSideLeft, false, true, true},
        {"a -26 slope hides its left", Tile(9), empty, kSideLeft, true, false, false},
        {"a second-half 26 hides its left", Tile(2), empty, kSideLeft, true, false, false},
        {"a 64 slope exposes its right", Tile(15), Tile(0), kSideRight, false, true, true},
        {"a 45 slope hides its right", Tile(17), empty, kSideRight, true, false, false},
        {"an empty tile takes the flag", empty, Tile(0), kSideTop, true, true, false},
        {"an empty tile beside an empty one", empty, empty, kSideTop, true, false, false},
    };
    for (const Case& c : cases)
    {
        TileCell tile = c.tile;
        tile.bytes[2] = 0xFF;
        const TileCell result = EdgeSideFirstStage(tile, c.neighbour, c.side, c.flag);
        EXPECT_EQ(result.EdgeBit(c.side), c.edge) << c.what << ": edge";
        EXPECT_EQ(result.CollisionBit(c.side), c.collision) << c.what << ": collision";
        EXPECT_EQ(result.bytes[2], uint8_t(0xFF & ~(3 << (2 * c.side))))
            << c.what << ": only its end bits clear";
        for (int other = 0; other < 4; ++other)
        {
            if (other != c.side)
            {
                EXPECT_FALSE(result.EdgeBit(other) || result.CollisionBit(other)) << c.what;
            }
        }
    }
}

// A world with one resident window around segment (0, 0).
class EdgeWorld : public testing::Test
{
protected:
    void SetUp() override { scene_->update(); }
    void TearDown() override { scene_->Release(); }

    void Set(int32_t x, int32_t y, const TileCell& cell) { SetTile(*scene_, x, y, kMainLayer, cell); }
    TileCell At(int32_t x, int32_t y) { return GetTile(segments_, x, y, kMainLayer); }

    // "E" edge, "C" collision, each end "o" open or "x" closed with its bend.
    std::string Side(int32_t x, int32_t y, int side)
    {
        const TileCell cell = At(x, y);
        std::string text;
        text += cell.EdgeBit(side) ? "E" : "-";
        text += cell.CollisionBit(side) ? "C" : "-";
        for (int end = 0; end < 2; ++end)
        {
            text += " ";
            text += (cell.bytes[2] >> (2 * side + end) & 1) != 0 ? "o" : "x";
            text += std::to_string(cell.Bend(side, end));
        }
        return text;
    }

    qo_scene* scene_ = new qo_scene({}, 21, 25, "level");
    SegmentManager& segments_ = *scene_->Segments();
};

TEST_F(EdgeWorld, TouchingTilesShareNoEdgeUnlessTheirSpritesDiffer)
{
    Set(0, 0, Tile(0));
    Set(1, 0, Tile(0));
    EXPECT_EQ(Side(0, 0, kSideRight), "-- x0 x0");
    EXPECT_EQ(Side(1, 0, kSideLeft), "-- x0 x0");
    EXPECT_EQ(Side(0, 0, kSideTop).substr(0, 2), "EC");

    // A different sprite: the newer tile's side takes its flag, the older tile's facing side the opposite.
    Set(0, 2, Tile(0, 1));
    Set(1, 2, Tile(0, 5));
    EXPECT_EQ(Side(1, 2, kSideLeft).substr(0, 2), "E-");
    EXPECT_EQ(Side(0, 2, kSideRight).substr(0, 2), "--");

    // Without a sprite (flag 0) the roles swap.
    Set(0, 4, Tile(0, 1));
    Set(1, 4, Tile(0, 0, true, 2));
    EXPECT_EQ(Side(1, 4, kSideLeft).substr(0, 2), "--");
    EXPECT_EQ(Side(0, 4, kSideRight).substr(0, 2), "E-");
}

TEST_F(EdgeWorld, StoringTheSameCellChangesNoEdges)
{
    Set(0, 0, Tile(0));
    // A neighbour whose edge bytes the edge update would rewrite.
    TileCell marked = Tile(0, 2);
    marked.bytes[1] = 0xA5;
    marked.bytes[5] = 7;
    ASSERT_TRUE(StoreTileCell(segments_, 1, 0, kMainLayer, marked));

    Set(0, 0, At(0, 0));
    EXPECT_EQ(At(1, 0), marked);

    // A different cell recomputes its neighbours.
    Set(0, 0, Tile(0, 3));
    EXPECT_NE(At(1, 0), marked);
}

TEST_F(EdgeWorld, AFloorRampJoinsTheFloorsAtBothEnds)
{
    // Row 2 is flat floor; a two-tile 26-degree ramp climbs from it at x = 0..1 onto the flat at (2, 1).
    for (int32_t x = -2; x <= 1; ++x)
        Set(x, 2, Tile(0));
    Set(0, 1, Tile(10));
    Set(1, 1, Tile(9));
    Set(2, 1, Tile(0));

    // The ramp's low end bends 13 degrees into the floor below-left, its high end into the flat beyond;
    // where its two halves meet, both ends close without a bend.
    EXPECT_EQ(Side(0, 1, kSideTop), "EC x13 x0");
    EXPECT_EQ(Side(1, 1, kSideTop), "EC x0 x13");
    EXPECT_EQ(Side(-1, 2, kSideTop), "EC x0 x-13");
    EXPECT_EQ(Side(2, 1, kSideTop), "EC x-13 o0");
    // The floor under the ramp is covered.
    // The floor under the ramp is covered (its ends stay as the first stage left them); the floor ends
    // beside a flat neighbour close without a bend, and the last one is open.
    EXPECT_EQ(Side(0, 2, kSideTop), "-- x0 x0");
    EXPECT_EQ(Side(-2, 2, kSideTop), "EC o0 x0");
}

TEST_F(EdgeWorld, ASteepSlopeJoinsTheWallBelowIt)
{
    // A two-tile 64-degree slope (second half on top) standing on a wall.
    Set(0, 0, Tile(16));
    Set(0, 1, Tile(15));
    Set(0, 2, Tile(0));
    Set(0, 3, Tile(0));

    EXPECT_EQ(Side(0, 1, kSideRight), "EC x0 x13");
    EXPECT_EQ(Side(0, 0, kSideRight), "EC o0 x0");
    // The wall continues downward: closed without a bend.
    EXPECT_EQ(Side(0, 2, kSideRight), "EC x-13 x0");
    EXPECT_EQ(Side(0, 3, kSideRight), "EC x0 o0");
    EXPECT_EQ(Side(0, 1, kSideTop), "-- x0 x0");
}

TEST_F(EdgeWorld, ACeilingSlopeJoinsTheCeilingAtItsLowEnd)
{
    // A flat ceiling along row -1, then a two-tile -154 ceiling slope descending from its end.
    Set(-1, -1, Tile(0));
    Set(0, -1, Tile(0));
    Set(1, 0, Tile(6));
    Set(2, 0, Tile(5));

    EXPECT_EQ(Side(2, 0, kSideBottom), "EC x0 o0");
    EXPECT_EQ(Side(1, 0, kSideBottom), "EC x-13 x0");
    EXPECT_EQ(Side(0, -1, kSideBottom), "EC x0 x13");
    EXPECT_EQ(Side(-1, -1, kSideBottom), "EC o0 x0");
}
} // namespace
