#include "tests/support/temp_dir.h"
#include "world/filth/filth_projection.h"
#include "world/filth/filth_rules.h"
#include "world/level_control/level_control.h"
#include "world/particles/particle_engine.h"
#include "world/scene/scene.h"
#include "world/segments/grid_maths.h"
#include "world/segments/segment_manager.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr float kTile = 48.0f;
constexpr float kFar = 40.0f * 768.0f;

// A full scene without renderer, audio or scripts, in a working folder of its own, with the segments
// around the origin streamed in.
class FilthWorld : public testing::Test
{
protected:
    FilthWorld() : cwd_(dir_.path()) { scene_ = MakeScene("filthy"); }
    ~FilthWorld() override
    {
        if (scene_ != nullptr)
            scene_->Release();
    }

    static qo_scene* MakeScene(const std::string& name)
    {
        auto* scene = new qo_scene({}, 21, 25, name);
        scene->update();
        return scene;
    }

    void Solid(int32_t x, int32_t y, int shape = 0, uint8_t set = 1, uint8_t tile = 1)
    {
        scene_->set_tile(x, y, kMainLayer, true, int16_t(shape), set, tile, 0);
    }
    void Empty(int32_t x, int32_t y) { scene_->set_tile(x, y, kMainLayer, false, 0, 0, 0, 0); }

    uint32_t Set(int32_t x, int32_t y, FilthSides sides, bool overwrite = false, bool allowChange = false)
    {
        return SetTileFilth(*scene_, x, y, sides, overwrite, allowChange);
    }

    FilthEntry FilthOf(int32_t x, int32_t y) const
    {
        const SegmentData* segment = scene_->Segments()->FindLayerData(x, y, kMainLayer);
        return segment != nullptr
                   ? segment->Filth(PositiveMod(x, kSegmentTiles), PositiveMod(y, kSegmentTiles))
                   : FilthEntry{};
    }
    FilthSides SidesOf(int32_t x, int32_t y) const
    {
        const FilthEntry entry = FilthOf(x, y);
        return {entry.Side(0), entry.Side(1), entry.Side(2), entry.Side(3)};
    }

    void MoveCamera(float x)
    {
        scene_->set_camera({x, 0.0f, 1.0f, 0.0f});
        scene_->update();
        scene_->process_pending();
    }

    // The scene's change record as (index, x, y) triples.
    std::vector<std::array<float, 3>> Changes() const
    {
        std::vector<std::array<float, 3>> changes;
        for (int32_t i = 0; i < scene_->get_filth_change_count(); ++i)
        {
            const vec2 at = scene_->get_filth_change_position(i);
            changes.push_back({float(scene_->get_filth_change_index(i)), at.x, at.y});
        }
        return changes;
    }

    TempDir dir_;
    ScopedWorkingDir cwd_;
    qo_scene* scene_ = nullptr;
};

TEST_F(FilthWorld, SettingSidesFollowsTheRules)
{
    constexpr uint8_t kLeaves = 1, kTrash = 2, kSpikes = 9;
    struct Case
    {
        const char* what;
        bool solid;
        int shape;
        uint8_t spriteTile;
        bool neighbourRight; // a tile of the same set covers the right side
        FilthSides before;   // set first with overwrite and allow change
        FilthSides request;
        bool overwrite, allowChange;
        uint32_t changed;
        FilthSides after;
    };
    // clang-format off
    const Case cases[] = {
        {"filth on a clean floor", true, 0, 1, false, {}, {kLeaves, 0, 0, 0}, false, false, 1, {kLeaves, 0, 0, 0}},
        {"every side at once", true, 0, 1, false, {}, {1, 2, 3, 4}, false, false, 4, {1, 2, 3, 4}},
        {"a covered side takes none", true, 0, 1, true, {}, {0, 0, 0, kLeaves}, true, true, 0, {}},
        {"a slope's hidden side takes none", true, 17, 1, false, {}, {0, 0, 0, kLeaves}, true, true, 0, {}},
        {"a slope's surface takes it", true, 17, 1, false, {}, {kLeaves, 0, 0, 0}, false, false, 1, {kLeaves, 0, 0, 0}},
        {"spikes stay without overwrite", true, 0, 1, false, {kSpikes, 0, 0, 0}, {}, false, true, 0, {kSpikes, 0, 0, 0}},
        {"spikes give way to overwrite", true, 0, 1, false, {kSpikes, 0, 0, 0}, {kLeaves, 0, 0, 0}, true, true, 1, {kLeaves, 0, 0, 0}},
        {"leaves do not turn into trash", true, 0, 1, false, {kLeaves, 0, 0, 0}, {kTrash, 0, 0, 0}, false, false, 0, {kLeaves, 0, 0, 0}},
        {"leaves can be cleaned", true, 0, 1, false, {kLeaves, 0, 0, 0}, {}, false, false, 1, {}},
        {"leaves turn into trash when allowed", true, 0, 1, false, {kLeaves, 0, 0, 0}, {kTrash, 0, 0, 0}, false, true, 1, {kTrash, 0, 0, 0}},
        {"only the low four bits count", true, 0, 1, false, {}, {0x13, 0, 0, 0}, false, false, 1, {3, 0, 0, 0}},
        {"an empty tile takes none", false, 0, 1, false, {}, {kLeaves, kLeaves, kLeaves, kLeaves}, true, true, 0, {}},
        // A filth block soils its own sides, which setting cleans and never replaces.
        {"a filth block takes none", true, 0, 21, false, {}, {kTrash, kTrash, kTrash, kTrash}, true, true, 4, {}},
    };
    // clang-format on
    int32_t x = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        x += 3;
        if (c.solid)
            Solid(x, 2, c.shape, 1, c.spriteTile);
        if (c.neighbourRight)
            Solid(x + 1, 2);
        if (c.before != FilthSides{})
            Set(x, 2, c.before, true, true);
        EXPECT_EQ(Set(x, 2, c.request, c.overwrite, c.allowChange), c.changed);
        EXPECT_EQ(SidesOf(x, 2), c.after);
    }
}

TEST_F(FilthWorld, TheFlaggedOverloadSetsOnlyTheFlaggedSides)
{
    Solid(1, 1);
    Set(1, 1, {1, 2, 3, 4});
    EXPECT_EQ(SetTileFilthFlagged(*scene_, 1, 1, 0x15, true, true, {true, false, false, true}), 2u);
    EXPECT_EQ(SidesOf(1, 1), (FilthSides{5, 2, 3, 5}));
    // Outside the streamed segments nothing is set.
    EXPECT_EQ(Set(100000, 1, {1, 1, 1, 1}, true, true), 0u);
}

TEST_F(FilthWorld, TheChangeRecordKeepsSignedValuesOncePerSideAndStep)
{
    Solid(2, 3);
    Set(2, 3, {1, 0, 0, 0});
    const float x = 2 * kTile, y = 3 * kTile;
    EXPECT_EQ(Changes(), (std::vector<std::array<float, 3>>{{1, x, y}}));
    // The side has changed this step already: no second entry.
    Set(2, 3, {2, 0, 0, 0}, false, true);
    EXPECT_EQ(Changes().size(), 1u);

    // The next step starts an empty record; a change of kind gives the new kind and the old one negated.
    scene_->update();
    EXPECT_EQ(scene_->get_filth_change_count(), 0);
    Set(2, 3, {3, 0, 0, 0}, false, true);
    EXPECT_EQ(Changes(), (std::vector<std::array<float, 3>>{{3, x, y}, {-2, x, y}}));
    scene_->update();
    Set(2, 3, {0, 0, 0, 0});
    EXPECT_EQ(Changes(), (std::vector<std::array<float, 3>>{{-3, x, y}}));
}

TEST_F(FilthWorld, TheChangeRecordHoldsTheFirst128ChangesOfAStep)
{
    // 50 lone tiles in a row of every other column, four sides each: 200 changes.
    for (int32_t i = 0; i < 50; ++i)
        Solid(2 * i, -5);
    scene_->update();
    uint32_t changed = 0;
    for (int32_t i = 0; i < 50; ++i)
        changed += Set(2 * i, -5, {1, 1, 1, 1});
    EXPECT_EQ(changed, 200u);
    EXPECT_EQ(scene_->get_filth_change_count(), 128);
    EXPECT_EQ(SidesOf(98, -5), (FilthSides{1, 1, 1, 1}));
    EXPECT_EQ(scene_->get_filth_change_position(127).x, 31 * 2 * kTile);
    scene_->update();
    EXPECT_EQ(scene_->get_filth_change_count(), 0);
}

TEST_F(FilthWorld, FilthBlocksSoilTheirExposedSidesWithTheirSet)
{
    struct Case
    {
        uint8_t set, tile;
        bool block;
    };
    const Case cases[] = {{1, 21, true}, {2, 13, true}, {3, 6, true},
                          {4, 9, true},  {5, 2, true},  {1, 20, false}};
    int32_t x = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.set) << ", " << int(c.tile));
        x += 3;
        Solid(x, 4, 0, c.set, c.tile);
        const uint8_t v = c.block ? c.set : 0;
        EXPECT_EQ(SidesOf(x, 4), (FilthSides{v, v, v, v}));
    }
    // A block beside a wall of another set soils only its open sides, and cleaning it leaves it clean
    // until its cell changes again.
    Solid(40, 4);
    Solid(41, 4, 0, 2, 13);
    EXPECT_EQ(SidesOf(41, 4), (FilthSides{2, 2, 0, 2}));
    EXPECT_EQ(Set(41, 4, {0, 0, 0, 0}, true, true), 3u);
    EXPECT_EQ(SidesOf(41, 4), (FilthSides{}));
    Empty(40, 4);
    EXPECT_EQ(SidesOf(41, 4), (FilthSides{2, 2, 2, 2}));
}

TEST_F(FilthWorld, JoinsMarkWhereFilthRunsOnIntoTheSameKind)
{
    // A floor of five tiles: flat, flat, a 45-degree slope down, then flat one row lower, and a tile of
    // another set that still joins (filth joins by kind, not by tile set).
    Solid(0, 0);
    Solid(1, 0);
    Solid(2, 0, 17);
    Solid(2, 1);
    Solid(3, 1, 0, 2, 1);
    for (int32_t x : {0, 1, 2})
        Set(x, 0, {1, 0, 0, 0});
    Set(3, 1, {1, 0, 0, 0});
    struct Case
    {
        int32_t x, y;
        bool first, second;
        int firstBend, secondBend;
    };
    const Case cases[] = {
        {0, 0, false, true, 0, 0},
        {1, 0, true, true, 0, 22},
        {2, 0, true, true, -22, -22},
        {3, 1, true, false, 22, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        const FilthEntry entry = FilthOf(c.x, c.y);
        EXPECT_EQ(entry.Joined(kSideTop, 0), c.first);
        EXPECT_EQ(entry.Joined(kSideTop, 1), c.second);
        EXPECT_EQ(entry.Bend(kSideTop, 0), c.firstBend);
        EXPECT_EQ(entry.Bend(kSideTop, 1), c.secondBend);
    }
    // Another kind parts the filth; cleaning the middle opens both neighbours' ends.
    Set(1, 0, {2, 0, 0, 0}, false, true);
    EXPECT_FALSE(FilthOf(0, 0).Joined(kSideTop, 1));
    EXPECT_FALSE(FilthOf(2, 0).Joined(kSideTop, 0));
    Set(1, 0, {0, 0, 0, 0});
    EXPECT_FALSE(FilthOf(0, 0).Joined(kSideTop, 1));
    EXPECT_TRUE(FilthOf(2, 0).Joined(kSideTop, 1));
    // A wall's filth joins the wall tile above it, not the floor it stands on.
    Solid(10, 0);
    Solid(10, 1);
    Solid(11, 1);
    Set(10, 0, {1, 0, 1, 0});
    Set(10, 1, {0, 0, 1, 0});
    Set(11, 1, {1, 0, 0, 0});
    EXPECT_TRUE(FilthOf(10, 0).Joined(kSideLeft, 1));
    EXPECT_TRUE(FilthOf(10, 1).Joined(kSideLeft, 0));
    EXPECT_FALSE(FilthOf(10, 0).Joined(kSideTop, 1));
    EXPECT_FALSE(FilthOf(11, 1).Joined(kSideTop, 0));
}

// A room: floor row 6 from column -1 to 11, walls in columns -1 and 11 up to row 0, and a one-tile pillar
// standing on the floor at (5, 5).
class FilthRoom : public FilthWorld
{
protected:
    FilthRoom()
    {
        for (int32_t x = -1; x <= 11; ++x)
            Solid(x, 6);
        for (int32_t y = 0; y < 6; ++y)
        {
            Solid(-1, y);
            Solid(11, y);
        }
        Solid(5, 5);
    }

    uint32_t Project(float x, float y, float angle, float distance, float cone,
                     std::array<bool, 4> sides = {true, true, true, true})
    {
        return ProjectTileFilth(*scene_, {x, y, kTile, kTile, 1, angle, distance, cone, false, false, sides});
    }

    // Every soiled side of the room as "x,y:side".
    std::vector<std::string> Soiled() const
    {
        std::vector<std::string> soiled;
        for (int32_t x = -1; x <= 11; ++x)
            for (int32_t y = 0; y <= 6; ++y)
                for (int side = 0; side < 4; ++side)
                    if (FilthOf(x, y).Side(side) != 0)
                        soiled.push_back(std::to_string(x) + "," + std::to_string(y) + ":" +
                                         std::to_string(side));
        return soiled;
    }
};

TEST_F(FilthRoom, ADownwardConeSoilsFloorTopsOnly)
{
    const uint32_t changed = Project(2.5f * kTile, 2.5f * kTile, 180.0f, 300.0f, 40.0f);
    const std::vector<std::string> soiled = Soiled();
    EXPECT_EQ(changed, soiled.size());
    for (const std::string& side : soiled)
        EXPECT_EQ(side.substr(side.find(',')), ",6:0") << side << " is not a floor top";
    EXPECT_EQ(soiled, (std::vector<std::string>{"1,6:0", "2,6:0", "3,6:0"}));
    // The projection empties the change record first, then records its own changes.
    EXPECT_EQ(uint32_t(scene_->get_filth_change_count()), changed);
}

TEST_F(FilthRoom, SidesInThePillarsShadowStayClean)
{
    const uint32_t changed = Project(2.5f * kTile, 5.5f * kTile, 90.0f, 600.0f, 20.0f);
    EXPECT_GT(changed, 0u);
    EXPECT_EQ(FilthOf(5, 5).Side(kSideLeft), 1);
    EXPECT_EQ(FilthOf(11, 5).Side(kSideLeft), 0) << "the wall behind the pillar";
    for (int32_t x = 6; x <= 10; ++x)
        EXPECT_EQ(FilthOf(x, 6).Side(kSideTop), 0) << "the floor behind the pillar at " << x;
}

TEST_F(FilthRoom, OnlyFlaggedSidesAreSoiledAndAnAbsurdThrowIsBounded)
{
    const uint32_t changed =
        Project(2.5f * kTile, 5.5f * kTile, 90.0f, 600.0f, 20.0f, {true, false, false, false});
    EXPECT_EQ(changed, uint32_t(Soiled().size()));
    EXPECT_EQ(FilthOf(5, 5).Side(kSideLeft), 0);
    for (const std::string& side : Soiled())
        EXPECT_EQ(side.substr(side.size() - 2), ":0") << side;

    EXPECT_EQ(
        ProjectTileFilth(
            *scene_, {0.0f, 0.0f, NAN, kTile, 1, 0.0f, 100.0f, 30.0f, true, true, {true, true, true, true}}),
        0u);
    // A throw far larger than the world finishes, soiling what it reaches.
    Project(2.5f * kTile, 5.5f * kTile, 90.0f, 1e9f, 360.0f);
}

// The resting emitters of the scene's particle engine: the kinds of the leaf and trash families exist, the
// slime family does not.
class FilthEmitters : public FilthWorld
{
protected:
    FilthEmitters()
    {
        engine_ = new qo_particle_engine(nullptr, nullptr, nullptr, nullptr, "particles");
        for (const char* family : {"leaf", "trash"})
            for (const char* orientation : {"_ground", "_roof", "_wall"})
                for (const char* suffix : {"", "_create", "_destroy"})
                    engine_->add_global_emitter(std::string(family) + orientation + suffix)->Release();
        engine_->AddRef();
        scene_->set_particle_engine(engine_);
    }
    ~FilthEmitters() override { engine_->Release(); }

    // The live emitters as "name x y width height rotation", dead ones marked.
    std::vector<std::string> Emitters() const
    {
        std::vector<std::string> found;
        for (uint32_t i = 0; i < engine_->get_emitter_count(); ++i)
        {
            const qo_particle_emitter* e = engine_->get_emitter_at(i);
            if (e->owner == nullptr)
                continue;
            char text[160];
            std::snprintf(text, sizeof text, "%s%s %g %g %g %g %g layer %u/%u", e->dead != 0 ? "dead " : "",
                          e->global->name.c_str(), e->x, e->y, e->width, e->height, e->rotation, e->layer,
                          e->sub_layer);
            found.push_back(text);
        }
        return found;
    }
    std::vector<std::string> Living() const
    {
        std::vector<std::string> living;
        for (const std::string& e : Emitters())
            if (e.rfind("dead ", 0) != 0)
                living.push_back(e);
        return living;
    }

    qo_particle_engine* engine_;
};

TEST_F(FilthEmitters, EachFilthySideRestsAnEmitterAtItsMiddle)
{
    struct Case
    {
        const char* what;
        int shape;
        FilthSides sides;
        const char* emitter;
    };
    // Tile (4, 2): its left edge at x 192, its top at y 96.
    const Case cases[] = {
        {"flat floor", 0, {1, 0, 0, 0}, "leaf_ground 216 96 48 16 0 layer 19/0"},
        {"ceiling", 0, {0, 2, 0, 0}, "trash_roof 216 144 48 16 0 layer 19/0"},
        {"left wall", 0, {0, 0, 1, 0}, "leaf_wall 192 120 16 48 -180 layer 19/0"},
        {"right wall", 0, {0, 0, 0, 2}, "trash_wall 240 120 16 48 0 layer 19/0"},
        {"45-degree floor", 17, {1, 0, 0, 0}, "leaf_ground 216 120 48 16 45 layer 19/0"},
        {"26-degree floor, first half", 1, {1, 0, 0, 0}, "leaf_ground 216 108 48 16 26 layer 19/0"},
        {"26-degree floor, second half", 2, {1, 0, 0, 0}, "leaf_ground 216 132 48 16 26 layer 19/0"},
        {"-26-degree floor", 9, {2, 0, 0, 0}, "trash_ground 216 108 48 16 -26 layer 19/0"},
        {"154-degree ceiling", 13, {0, 1, 0, 0}, "leaf_roof 216 132 48 16 -26 layer 19/0"},
        {"116-degree wall", 3, {0, 0, 0, 1}, "leaf_wall 228 120 16 48 26 layer 19/0"},
        {"-64-degree wall", 7, {0, 0, 1, 0}, "leaf_wall 204 120 16 48 -154 layer 19/0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Solid(4, 2, c.shape);
        Set(4, 2, c.sides, true, true);
        EXPECT_EQ(Living(), (std::vector<std::string>{c.emitter}));
        Set(4, 2, {0, 0, 0, 0}, true, true);
        EXPECT_TRUE(Living().empty());
        engine_->update(1.0f, {0.0f, 0.0f}, 1e6f); // frees the dead slots
    }
}

TEST_F(FilthEmitters, AChangeOfKindReplacesTheEmitterAndMissingKindsShowNone)
{
    Solid(1, 1);
    Set(1, 1, {1, 0, 0, 0});
    Set(1, 1, {2, 0, 0, 0}, false, true);
    EXPECT_EQ(Emitters(), (std::vector<std::string>{"dead leaf_ground 72 48 48 16 0 layer 19/0",
                                                    "trash_ground 72 48 48 16 0 layer 19/0"}));
    engine_->update(1.0f, {0.0f, 0.0f}, 1e6f);
    // Slime has no emitters, spikes and the unused kinds none at all; the trash emitter dies all the same.
    for (uint8_t value : {uint8_t(3), uint8_t(9), uint8_t(6), uint8_t(8)})
    {
        Set(1, 1, {value, 0, 0, 0}, true, true);
        EXPECT_TRUE(Living().empty()) << int(value);
    }
}

TEST_F(FilthEmitters, KindFiveRestsAsSparksAndBurstsNothing)
{
    engine_->add_global_emitter("sparks_ground")->Release();
    engine_->AddRef(); // binding again takes one more reference, and looks the new kind up
    scene_->set_particle_engine(engine_);
    Solid(1, 1);
    Set(1, 1, {5, 0, 0, 0});
    EXPECT_EQ(Living(), (std::vector<std::string>{"sparks_ground 72 48 48 16 0 layer 19/0"}));
    scene_->update();
    EXPECT_EQ(Living(), (std::vector<std::string>{"sparks_ground 72 48 48 16 0 layer 19/0"}));
    Set(1, 1, {0, 0, 0, 0});
    scene_->update();
    EXPECT_TRUE(Living().empty());
}

TEST_F(FilthEmitters, AnEmptiedTileShowsNoFilthUntilItIsSolidAgain)
{
    Solid(1, 1, 0, 1, 21); // a filth block of set 1: kind 1 (leaves) and its emitter on every side
    EXPECT_EQ(Living(), (std::vector<std::string>{
                            "leaf_ground 72 48 48 16 0 layer 19/0", "leaf_roof 72 96 48 16 0 layer 19/0",
                            "leaf_wall 48 72 16 48 -180 layer 19/0", "leaf_wall 96 72 16 48 0 layer 19/0"}));
    Empty(1, 1);
    EXPECT_TRUE(Living().empty());
    EXPECT_EQ(SidesOf(1, 1), (FilthSides{1, 1, 1, 1})) << "the entry itself is kept";
    Solid(1, 1, 0, 1, 1);
    EXPECT_EQ(Living().size(), 4u);
}

TEST_F(FilthEmitters, ChangesOfAStepBurstOnTheNextUpdate)
{
    Solid(1, 1);
    Set(1, 1, {1, 0, 0, 0});
    Set(1, 1, {0, 0, 0, 0});
    Set(1, 1, {2, 0, 0, 0});
    scene_->update();
    // Leaves came and went within the step: only trash was made, nothing was destroyed.
    std::vector<std::string> living = Living();
    EXPECT_EQ(living, (std::vector<std::string>{"trash_ground 72 48 48 16 0 layer 19/0",
                                                "trash_ground_create 72 48 48 16 0 layer 19/0"}));
    Set(1, 1, {0, 0, 0, 0});
    scene_->update();
    EXPECT_EQ(Living(), (std::vector<std::string>{"trash_ground_create 72 48 48 16 0 layer 19/0",
                                                  "trash_ground_destroy 72 48 48 16 0 layer 19/0"}));
}

TEST_F(FilthEmitters, StreamingOutKillsTheEmittersAndStreamingInRestsThemAgain)
{
    Solid(1, 1);
    Set(1, 1, {1, 0, 0, 2});
    EXPECT_EQ(Living().size(), 2u);
    MoveCamera(kFar);
    EXPECT_TRUE(Living().empty());
    MoveCamera(0.0f);
    EXPECT_EQ(Living(), (std::vector<std::string>{"leaf_ground 72 48 48 16 0 layer 19/0",
                                                  "trash_wall 96 72 16 48 0 layer 19/0"}));
    EXPECT_EQ(SidesOf(1, 1), (FilthSides{1, 0, 0, 2}));
}

TEST_F(FilthEmitters, AnotherEngineTakesTheRestingEmittersOver)
{
    Solid(1, 1);
    Set(1, 1, {1, 0, 0, 0});
    auto* other = new qo_particle_engine(nullptr, nullptr, nullptr, nullptr, "particles");
    other->add_global_emitter("leaf_ground")->Release();
    scene_->set_particle_engine(other);
    EXPECT_EQ(Emitters(), (std::vector<std::string>{"dead leaf_ground 72 48 48 16 0 layer 19/0"}));
    ASSERT_EQ(other->get_emitter_count(), 1u);
    EXPECT_EQ(other->get_emitter_at(0)->global->name, "leaf_ground");
    // Without an engine nothing rests, and setting filth still works.
    scene_->set_particle_engine(nullptr);
    EXPECT_EQ(Set(1, 1, {0, 0, 0, 0}), 1u);
}

TEST_F(FilthWorld, JoinsAcrossASegmentBorderFollowChangesMadeWhileOneSideWasAway)
{
    // Tiles 15 and 16 of row 1 lie in segments 0 and 1.
    Solid(15, 1);
    Solid(16, 1);
    Set(15, 1, {1, 0, 0, 0});
    Set(16, 1, {1, 0, 0, 0});
    ASSERT_TRUE(FilthOf(16, 1).Joined(kSideTop, 0));
    // With the camera 16 segments to the left, segment 0 is the window's last column and segment 1 is out.
    MoveCamera(-16.0f * 768.0f);
    ASSERT_EQ(scene_->Segments()->FindSegment(1, 0), nullptr);
    Set(15, 1, {0, 0, 0, 0});
    MoveCamera(0.0f);
    EXPECT_FALSE(FilthOf(16, 1).Joined(kSideTop, 0));
    MoveCamera(-16.0f * 768.0f);
    Set(15, 1, {1, 0, 0, 0});
    EXPECT_FALSE(FilthOf(15, 1).Joined(kSideTop, 1)) << "its neighbour is away";
    MoveCamera(0.0f);
    EXPECT_TRUE(FilthOf(15, 1).Joined(kSideTop, 1));
    EXPECT_TRUE(FilthOf(16, 1).Joined(kSideTop, 0));
}

TEST_F(FilthWorld, FilthAndItsJoinsSurviveStreamingAndTheLevelFile)
{
    Solid(1, 1);
    Solid(2, 1);
    Set(1, 1, {1, 0, 4, 0});
    Set(2, 1, {1, 0, 0, 9}, true);
    const FilthEntry left = FilthOf(1, 1);
    const FilthEntry right = FilthOf(2, 1);
    ASSERT_TRUE(left.Joined(kSideTop, 1));

    MoveCamera(kFar);
    EXPECT_TRUE(FilthOf(1, 1).Empty()) << "streamed out";
    MoveCamera(0.0f);
    EXPECT_EQ(FilthOf(1, 1), left);
    EXPECT_EQ(FilthOf(2, 1), right);

    SaveLevel(*scene_);
    scene_->Release();
    scene_ = MakeScene("filthy");
    EXPECT_EQ(FilthOf(1, 1), left);
    EXPECT_EQ(FilthOf(2, 1), right);
    const level_stats stats = scene_->get_level_stats(0);
    EXPECT_EQ(stats.filth_count_total, 3);
}
} // namespace
