#include "core/random.h"
#include "world/scene/scene.h"
#include "world/segments/segment_manager.h"
#include "world/tile_queries/tile_query.h"
#include "world/tiles/tile_access.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace
{
// A level scene streamed in around (0, 0): tiles -256 .. 255 on both axes are resident.
class TileWorld : public testing::Test
{
protected:
    TileWorld() : scene_(new qo_scene({}, 21, 25, "level")) { scene_->update(); }
    ~TileWorld() override { scene_->Release(); }

    // A solid tile with its edges worked out as the scripts' set_tile does.
    void Solid(int32_t x, int32_t y, int shape, uint8_t spriteTile = 1)
    {
        scene_->set_tile(x, y, kMainLayer, true, int16_t(shape), 1, spriteTile, 0);
    }
    TileQuery Query() const { return TileQuery(scene_->Segments(), qo_scene::kSideCollisionFactor); }

    qo_scene* scene_;
};

std::string Describe(const tile_collision& c)
{
    return std::string(c.is_solid ? "solid" : "empty") + " type " + std::to_string(c.type) + " angle " +
           std::to_string(c.angle);
}

enum Sweep
{
    kGround,
    kRoof,
    kRight,
    kLeft,
};

tile_collision RunSweep(const TileQuery& query, Sweep sweep, float x1, float y1, float x2, float y2)
{
    switch (sweep)
    {
    case kGround:
        return query.CollisionGround(x1, y1, x2, y2);
    case kRoof:
        return query.CollisionRoof(x1, y1, x2, y2);
    case kRight:
        return query.CollisionRight(x1, y1, x2, y2);
    default:
        return query.CollisionLeft(x1, y1, x2, y2);
    }
}

// One tile on its own, and a box swept against it. `outside` is outside_y for vertical sweeps and
// outside_x for horizontal ones; the other coordinate is checked to stay as the sweep leaves it.
TEST_F(TileWorld, SweepsMeetFloorsWallsCeilingsAndSlopes)
{
    struct Case
    {
        const char* what;
        int32_t tileX, tileY;
        int shape;
        Sweep sweep;
        float x1, y1, x2, y2;
        bool solid;
        float outside;
        int type;
        int angle;
    };
    const Case cases[] = {
        {"floor, feet 4 units in", 0, 2, 0, kGround, 10, 60, 30, 100, true, 96, 0, 0},
        {"floor, box resting on it", 0, 2, 0, kGround, 10, 56, 30, 96, false, 0, 0, 0},
        {"floor, corners given the other way round", 0, 2, 0, kGround, 30, 100, 10, 60, true, 96, 0, 0},
        {"floor under negative coordinates", -3, -2, 0, kGround, -130, -120, -110, -90, true, -96, 0, 0},
        {"ceiling, head 8 units in", 0, 0, 0, kRoof, 10, 40, 30, 80, true, 48, 180, 180},
        {"ceiling, head just below it", 0, 0, 0, kRoof, 10, 48, 30, 80, false, 0, 0, 0},
        {"wall to the right", 2, 0, 0, kRight, 60, 10, 100, 40, true, 96, -90, -90},
        {"wall to the right, not reached", 2, 0, 0, kRight, 40, 10, 90, 40, false, 90, 0, 0},
        {"wall to the left", -3, 0, 0, kLeft, -110, 10, -80, 40, true, -96, 90, 90},
        {"wall to the left at negative coordinates", -3, -1, 0, kLeft, -110, -40, -80, -10, true, -96, 90,
         90},
        {"26 degree slope, middle of its first tile", 0, 2, 1, kGround, 14, 80, 34, 112, true, 108, 26, 26},
        {"26 degree slope, its half tile", 1, 2, 2, kGround, 62, 100, 82, 140, true, 132, 26, 26},
        {"-26 degree slope", 0, 2, 9, kGround, 14, 80, 34, 112, true, 108, -26, -26},
        {"45 degree slope", 4, 2, 17, kGround, 206, 100, 226, 140, true, 120, 45, 45},
        {"-45 degree slope", 4, 2, 20, kGround, 206, 100, 226, 140, true, 120, -45, -45},
        {"64 degree slope from the right", 6, 0, 15, kLeft, 300, 10, 340, 34, true, 323, 64, 63},
        {"64 degree slope, its half tile", 8, 1, 16, kLeft, 370, 60, 420, 84, true, 396, 64, 63},
        {"-64 degree slope from the left", 6, 0, 7, kRight, 290, 10, 330, 34, true, 301, -64, -63},
        {"64 degree slope is no floor", 6, 0, 15, kGround, 300, -20, 320, 40, false, 0, 0, 0},
        {"154 degree ceiling slope", 0, 0, 13, kRoof, 14, 30, 34, 80, true, 36, 154, 153},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Solid(c.tileX, c.tileY, c.shape);
        const tile_collision result = RunSweep(Query(), c.sweep, c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(Describe(result), Describe(tile_collision{0, 0, 0, 0, c.type, 0, c.angle, c.solid}));
        const bool vertical = c.sweep == kGround || c.sweep == kRoof;
        EXPECT_FLOAT_EQ(vertical ? result.outside_y : result.outside_x, c.outside);
        EXPECT_EQ(vertical ? result.outside_x : result.outside_y, 0.0f);
        EXPECT_EQ(result.x, 0);
        EXPECT_EQ(result.y, 0);
        EXPECT_EQ(result.side, 0);
        scene_->set_tile(c.tileX, c.tileY, kMainLayer, false, 0, 0, 0, 0);
    }
}

TEST_F(TileWorld, SweepsOverNothingLeaveTheirStartingValues)
{
    const TileQuery query = Query();
    const tile_collision right = query.CollisionRight(10, 10, 40, 40);
    EXPECT_FALSE(right.is_solid);
    EXPECT_EQ(right.outside_x, 40.0f);
    EXPECT_EQ(query.CollisionLeft(10, 10, 40, 40).outside_x, 10.0f);
    EXPECT_EQ(query.CollisionGround(10, 10, 40, 40).outside_y, 0.0f);
    EXPECT_EQ(query.CollisionRoof(10, 10, 40, 40).outside_y, 0.0f);
    // A scene without a level has no tiles to meet.
    EXPECT_FALSE(TileQuery(nullptr, 0.6f).CollisionGround(0, 0, 1000, 1000).is_solid);
}

TEST_F(TileWorld, ABoxOfNoWidthIsWidenedAndStillProbes)
{
    Solid(0, 2, 0);
    const tile_collision line = Query().CollisionGround(20, 60, 20, 100);
    EXPECT_TRUE(line.is_solid);
    EXPECT_FLOAT_EQ(line.outside_y, 96.0f);
    // A box of no height reaches no surface below it.
    EXPECT_FALSE(Query().CollisionGround(10, 90, 30, 90).is_solid);
}

TEST_F(TileWorld, OnlySidesWithTheCollisionBitAreMet)
{
    // Two tiles of the same sprite share no edge: the side between them cannot be hit.
    Solid(0, 0, 0);
    Solid(1, 0, 0);
    EXPECT_FALSE(Query().CollisionRight(30, 10, 60, 40).is_solid);
    // A solid tile whose sides carry only drawn edges (edge bits, no collision bits) is never met.
    TileCell visual = TileCell::Make(true, 0, 1, 1, 0);
    visual.bytes[1] = 0x0F;
    ASSERT_TRUE(StoreTileCell(*scene_->Segments(), 5, 5, kMainLayer, visual));
    const TileQuery query = Query();
    EXPECT_FALSE(query.CollisionGround(250, 220, 270, 250).is_solid);
    EXPECT_FALSE(query.CollisionRight(230, 250, 250, 270).is_solid);
    EXPECT_FALSE(query.RayCast(264, 200, 264, 300).is_solid);
}

TEST_F(TileWorld, SweepsAverageTheAnglesOfTheirHitSamples)
{
    // A floor under the left half of the box and a 45 degree slope under the right half.
    Solid(0, 2, 0);
    Solid(1, 2, 17);
    const tile_collision result = Query().CollisionGround(24, 60, 72, 130);
    ASSERT_TRUE(result.is_solid);
    // Samples at x 24, 32, 40 meet the floor (0), 48 .. 72 the slope (45): 4 x 45 / 7.
    EXPECT_EQ(result.angle, 25);
    // The middle sample (x 48) is on the slope, at its top corner.
    EXPECT_EQ(result.type, 45);
    EXPECT_FLOAT_EQ(result.outside_y, 96.0f);
}

TEST_F(TileWorld, RaysStopAtTheFrontOfTheFirstSurface)
{
    Solid(0, 2, 0);
    Solid(4, 2, 17);
    Solid(0, 5, 0);
    struct Case
    {
        const char* what;
        float x1, y1, x2, y2;
        bool solid;
        int32_t tileX, tileY;
        float outsideX, outsideY;
        int side;
        int angle;
    };
    const Case cases[] = {
        {"straight down onto a floor", 24, 0, 24, 200, true, 0, 2, 24, 96, kSideTop, 0},
        {"up into its underside", 24, 200, 24, 0, true, 0, 2, 24, 144, kSideBottom, 180},
        {"sideways into its left", -40, 120, 100, 120, true, 0, 2, 0, 120, kSideLeft, -90},
        {"sideways into its right", 100, 120, -40, 120, true, 0, 2, 48, 120, kSideRight, 90},
        {"down onto a 45 degree slope", 216, 0, 216, 200, true, 4, 2, 216, 120, kSideTop, 45},
        {"out of a solid tile through its back", 24, 110, 24, 400, true, 0, 5, 24, 240, kSideTop, 0},
        {"past everything", 100, 0, 150, 400, false, 0, 0, 150, 400, 0, 0},
        {"of no length, in a solid tile", 24, 110, 24, 110, false, 0, 0, 24, 110, 0, 0},
    };
    const TileQuery query = Query();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const tile_collision hit = query.RayCast(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(hit.is_solid, c.solid);
        EXPECT_EQ(hit.x, c.tileX);
        EXPECT_EQ(hit.y, c.tileY);
        EXPECT_NEAR(hit.outside_x, c.outsideX, 1e-3);
        EXPECT_NEAR(hit.outside_y, c.outsideY, 1e-3);
        EXPECT_EQ(hit.side, c.side);
        EXPECT_EQ(hit.angle, c.angle);
        EXPECT_EQ(hit.type, c.angle);
    }
}

TEST_F(TileWorld, RaysOnRandomMapsAlwaysEnd)
{
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> tile(-40, 40);
    std::uniform_int_distribution<int> shape(0, 31);
    for (int i = 0; i < 1500; ++i)
    {
        Solid(tile(random), tile(random), shape(random), uint8_t(1 + i % 3));
    }
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::uniform_real_distribution<float> near(-2200.0f, 2200.0f);
    std::uniform_real_distribution<float> far(-3.0e9f, 3.0e9f);
    const TileQuery query = Query();
    int hits = 0;
    for (int i = 0; i < 4000; ++i)
    {
        float x1 = near(random);
        float y1 = near(random);
        float x2 = i % 4 == 0 ? far(random) : near(random);
        float y2 = i % 5 == 0 ? far(random) : near(random);
        if (i % 97 == 0)
            x2 = x1;
        if (i % 89 == 0)
            y2 = y1;
        const tile_collision hit = query.RayCast(x1, y1, x2, y2);
        if (!hit.is_solid)
            continue;
        ++hits;
        // A hit lies in its tile, on the segment, in a solid tile with that side's collision bit.
        EXPECT_GE(hit.outside_x, float(hit.x * 48) - 0.01f);
        EXPECT_LE(hit.outside_x, float(hit.x * 48 + 48) + 0.01f);
        EXPECT_GE(hit.outside_y, float(hit.y * 48) - 0.01f);
        EXPECT_LE(hit.outside_y, float(hit.y * 48 + 48) + 0.01f);
        const TileCell cell = GetTile(*scene_->Segments(), hit.x, hit.y, kMainLayer);
        EXPECT_TRUE(cell.Solid());
        EXPECT_TRUE(cell.CollisionBit(hit.side));
    }
    // The map is dense enough that many rays meet something.
    EXPECT_GT(hits, 500);
    // Rays from and to the far ends of the float range, and through nowhere at all.
    const float extremes[] = {-inf, -3.4e38f, -1.0e9f, 0.0f, 1.0e9f, 3.4e38f, inf, nan};
    for (float a : extremes)
    {
        for (float b : extremes)
        {
            query.RayCast(a, b, b, a);
            query.RayCast(a, 100.0f, b, 100.0f);
            query.CollisionGround(a, b, b, a);
            query.CollisionRight(a, 100.0f, b, 120.0f);
        }
    }
}
} // namespace
