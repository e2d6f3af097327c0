#include "core/memory_pool.h"
#include "graphics/render_scene.h"
#include "graphics/sprite_manager.h"
#include "graphics/sprite_set.h"
#include "tests/graphics/renderer_fixture.h"
#include "world/drawing/draw_hashes.h"
#include "world/drawing/scene_drawing.h"
#include "world/filth/filth_rules.h"
#include "world/props/prop.h"
#include "world/scene/scene.h"
#include "world/segments/segment_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace
{
constexpr uint32_t kLayers = 21;
constexpr uint32_t kSubLayers = 25;

// A frame of one piece covering the sprite rectangle [x0, x1] x [y0, y1] (at most 100 x 100) on its
// own page, so that a queued quad tells its frame by the page it samples.
struct FrameAt
{
    uint16_t page;
    int16_t x0, y0, x1, y1;
};

Sprite* AddSprite(SpriteSet& set, const std::string& name, const std::vector<FrameAt>& frames)
{
    auto sprite = CreateSprite(uint32_t(frames.size()), uint32_t(frames.size()));
    sprite->name = name;
    for (size_t i = 0; i < frames.size(); ++i)
    {
        const FrameAt& f = frames[i];
        sprite->frames[i].pieceCount = 1;
        sprite->frames[i].firstPiece = uint32_t(i);
        sprite->frames[i].bounds = {f.y0, f.x0, f.y1, f.x1};
        sprite->pieces[i] = SpritePiece{f.page, 0, 0, uint8_t(f.y1 - f.y0), uint8_t(f.x1 - f.x0), f.x0, f.y0};
    }
    Sprite* record = sprite.get();
    EXPECT_TRUE(set.AddSprite(std::move(sprite)));
    return record;
}

// The 30 frames of a tile sprite laid out as the sprite builder cuts a tile sheet: bodies 0-14 over
// [0, 96]^2, top and bottom strips 15-24 centred on their edge line (the first of each, 15 and 20, with its
// origin at its right edge), the left column 25-29 with the caps before (25) and after (29) the side strips.
std::vector<FrameAt> TileFrames()
{
    std::vector<FrameAt> frames;
    for (uint16_t f = 0; f < 30; ++f)
    {
        if (f < 15)
            frames.push_back({f, 0, 0, 96, 96});
        else if (f == 15 || f == 20)
            frames.push_back({f, -96, -48, 0, 48});
        else if (f < 25)
            frames.push_back({f, 0, -48, 96, 48});
        else if (f == 25)
            frames.push_back({f, -48, -96, 48, 0});
        else
            frames.push_back({f, -48, 0, 48, 96});
    }
    return frames;
}

constexpr uint16_t kFilthPage = 40;

class SceneDrawingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testing::internal::CaptureStderr();
        r.renderer->CreateSpriteManager();
        r.renderer->UpdateClientSize(); // view 1200 x 675
        manager = r.renderer->SpriteManager();
        manager->LoadSpriteSet("tiles");
        manager->LoadSpriteSet("props");
        testing::internal::GetCapturedStderr();
        tiles = manager->FindSpriteSet("tiles");
        props = manager->FindSpriteSet("props");
        for (SpriteSet* set : {tiles, props})
        {
            for (uint8_t p = 0; p < 64; ++p)
            {
                // Any data will do: pages are only unpacked when cells are filled.
                auto* data = static_cast<uint8_t*>(PoolAlloc(4));
                std::memset(data, 0, 4);
                set->AddPage(uint8_t(p % 16), uint8_t(p / 16), data, 4);
            }
        }
        tileSprite = AddSprite(*tiles, "tile1", TileFrames());
        AddSprite(*tiles, "tile2", {});
        std::vector<FrameAt> filth;
        for (uint16_t k = 0; k < 7; ++k)
            filth.push_back(
                {uint16_t(kFilthPage + k), int16_t(k == 0 ? -48 : 0), -24, int16_t(k == 0 ? 0 : 48), 24});
        AddSprite(*tiles, "filth", filth);
        AddSprite(*props, "lamp_4",
                  {{0, -10, -40, 10, 0}, {1, -10, -40, 10, 0}, {2, -10, -40, 10, 0}, {3, -10, -40, 10, 0}});
        AddSprite(*props, "star", {{10, -4, -4, 4, 4}, {11, -4, -4, 4, 4}, {12, -4, -4, 4, 4}});
        manager->CreateSpriteBuffer("tile buffer", 2040, 1020);
        manager->CreateSpriteBuffer("prop buffer", 2040, 1020);

        qo_scene::Services services;
        services.renderer = r.renderer.get();
        services.spriteManager = manager;
        scene = new qo_scene(services, kLayers, kSubLayers, "level");
        ASSERT_TRUE(r.renderer->AddScene(scene->RenderScene()));
        drawing = &scene->Drawing();
        drawing->SetTilesetIndex("tiles", 1);
        drawing->SetSpriteBuffer("tile buffer");
        drawing->SetSpriteBufferProps("prop buffer");
        LookAt(24.0f, 24.0f, 1.0f);
    }

    void TearDown() override { scene->Release(); }

    void LookAt(float x, float y, float zoom)
    {
        scene->set_camera({x, y, zoom, 0.0f});
        scene->update();
        scene->process_pending();
    }

    void Solid(int32_t x, int32_t y, uint32_t layer = 19, int16_t shape = 0, uint8_t tile = 1)
    {
        scene->set_tile(x, y, layer, true, shape, 1, tile, 0);
    }

    // What the last drawing queued, emptied for the next.
    void Clear()
    {
        scene->RenderScene()->ResetBuckets();
        r.renderer->Pool().Reset();
    }

    std::vector<const RenderPrimitive*> Bucket(uint32_t layer, uint32_t subLayer) const
    {
        std::vector<const RenderPrimitive*> result;
        for (PrimitiveChunk* chunk = scene->RenderScene()->BucketHead(layer * kSubLayers + subLayer);
             chunk != nullptr; chunk = chunk->next)
        {
            for (uint32_t i = 0; i < chunk->count; ++i)
                result.push_back(&chunk->slots[i]);
        }
        return result;
    }

    // Pages sampled by the quads of a bucket, sorted: for these sprites, their frames.
    std::vector<uint32_t> Pages(uint32_t layer, uint32_t subLayer) const
    {
        std::vector<uint32_t> pages;
        for (const RenderPrimitive* quad : Bucket(layer, subLayer))
            pages.push_back(quad->cell & 0xFFFF);
        std::sort(pages.begin(), pages.end());
        return pages;
    }

    size_t QueuedCount() const
    {
        size_t count = 0;
        for (uint32_t layer = 0; layer < kLayers; ++layer)
            for (uint32_t sub = 0; sub < kSubLayers; ++sub)
                count += Bucket(layer, sub).size();
        return count;
    }

    qo_prop* NewProp(uint32_t set, uint32_t group, uint32_t index, uint32_t layerGroup, float x, float y)
    {
        auto* prop = new qo_prop();
        prop->prop_set = set;
        prop->prop_group = group;
        prop->prop_index = index;
        prop->layer_group = layerGroup;
        prop->layer_sub = 3;
        prop->x = x;
        prop->y = y;
        prop->id = 111;
        return prop;
    }

    RecordingRenderer r;
    qoSpriteManager* manager = nullptr;
    SpriteSet* tiles = nullptr;
    SpriteSet* props = nullptr;
    Sprite* tileSprite = nullptr;
    qo_scene* scene = nullptr;
    SceneDrawing* drawing = nullptr;
};

float MinTexU(const RenderPrimitive& quad)
{
    float u = quad.vertices[0].texcoord0[0];
    for (const RenderVertex& v : quad.vertices)
        u = std::min(u, v.texcoord0[0]);
    return u;
}

TEST_F(SceneDrawingTest, TheSettersFillTheTablesAndCheckTheirIndexes)
{
    EXPECT_EQ(drawing->TileSprite(1, 1), tileSprite->globalIndex);
    EXPECT_EQ(drawing->TileSprite(1, 3), 0u); // no "tile3" in the set
    EXPECT_NE(drawing->FilthSprite(1), 0u);
    EXPECT_EQ(drawing->FilthSprite(9), 0u); // the set has no "spikes"

    testing::internal::CaptureStderr();
    drawing->SetTilesetIndex("tiles", 16);
    drawing->SetPropSetIndex("props", 256);
    drawing->SetPropGroupIndex("lamp", 4096);
    drawing->SetSpriteBuffer("no such buffer");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Tileset slot 16"), std::string::npos);
    EXPECT_NE(log.find("Prop set 256"), std::string::npos);
    EXPECT_NE(log.find("Prop group 4096"), std::string::npos);
    EXPECT_NE(log.find("\"no such buffer\" not found"), std::string::npos);
    EXPECT_EQ(drawing->TileSprite(16, 1), 0u);
    EXPECT_EQ(drawing->TileSprite(1, 64), 0u);

    // A set that is not loaded empties the slot.
    drawing->SetTilesetIndex("not loaded", 1);
    EXPECT_EQ(drawing->TileSprite(1, 1), 0u);
    EXPECT_EQ(drawing->FilthSprite(1), 0u);
}

TEST_F(SceneDrawingTest, ALoneTileQueuesItsBodyFourStripsAndACapAtEveryOpenEnd)
{
    drawing->SetSpriteBuffer("tile buffer");
    Solid(0, 0);
    drawing->DrawTiles(19, 19, false);
    // Variant of (0, 0) on layer 19 is 2579143636: body 1 (mod 15), strips 15 + 1, 20 + 1 and 26 + 1.
    EXPECT_EQ(Pages(19, 10), (std::vector<uint32_t>{1}));
    EXPECT_EQ(Pages(19, 11), (std::vector<uint32_t>{16, 21, 25, 25, 25, 25, 27, 27, 29, 29, 29, 29}));
    EXPECT_EQ(QueuedCount(), 13u);
}

TEST_F(SceneDrawingTest, TilesShowTheirQuarterOfTheSharedPictureAndJoinedSidesHaveNoStrips)
{
    Solid(0, 0);
    Solid(1, 0);
    drawing->DrawTiles(19, 19, false);
    const auto bodies = Bucket(19, 10);
    ASSERT_EQ(bodies.size(), 2u);
    // Both show frame 1 from the same cell; the right tile's texture starts half a picture further.
    EXPECT_EQ(bodies[0]->cell, bodies[1]->cell);
    EXPECT_FLOAT_EQ(MinTexU(*bodies[1]) - MinTexU(*bodies[0]), 48.0f);
    // Two top and two bottom strips, the outer left and right sides; caps only at the outer ends.
    EXPECT_EQ(Pages(19, 11), (std::vector<uint32_t>{16, 16, 21, 21, 25, 25, 25, 25, 27, 27, 29, 29, 29, 29}));
}

TEST_F(SceneDrawingTest, EachOfTheFiveTopAndBottomStripsIsDrawn)
{
    // Tiles of a row whose variants between them pick each of the five top and bottom strips.
    std::map<uint32_t, int32_t> columnOfStrip;
    for (int32_t x = 0; x < 64 && columnOfStrip.size() < 5; ++x)
        columnOfStrip.emplace(TileVariant(x, 0, 19, 1.0f) % 5, x);
    ASSERT_EQ(columnOfStrip.size(), 5u);
    for (const auto& [strip, x] : columnOfStrip)
    {
        SCOPED_TRACE(strip);
        Clear();
        LookAt(float(x) * 48.0f + 24.0f, 24.0f, 1.0f);
        Solid(x, 0);
        drawing->DrawTiles(19, 19, false);
        // A strip covers the tile's side: its quad is a tile wide on screen, not a sliver.
        std::vector<uint32_t> strips;
        for (const RenderPrimitive* quad : Bucket(19, 11))
        {
            const uint32_t page = quad->cell & 0xFFFF;
            if (page != 15 + strip && page != 20 + strip)
                continue;
            float left = quad->vertices[0].position[0], right = left;
            for (const RenderVertex& v : quad->vertices)
            {
                left = std::min(left, v.position[0]);
                right = std::max(right, v.position[0]);
            }
            // Clip space: the view is 1200 units wide at zoom 1, so a tile spans 48 / 600 of it.
            EXPECT_NEAR(right - left, 48.0f / 600.0f, 0.01f) << page;
            strips.push_back(page);
        }
        std::sort(strips.begin(), strips.end());
        EXPECT_EQ(strips, (std::vector<uint32_t>{15 + strip, 20 + strip}));
        scene->set_tile(x, 0, 19, false, 0, 0, 0, 0);
    }
}

TEST_F(SceneDrawingTest, ASlopeIsDrawnAsItsPolygon)
{
    Solid(0, 0, 19, 17); // 45 degrees: the triangle below the diagonal
    drawing->DrawTiles(19, 19, false);
    const auto bodies = Bucket(19, 10);
    ASSERT_EQ(bodies.size(), 1u);
    // The top-right corner of the tile is not covered: every vertex lies on or below the diagonal.
    for (const RenderVertex& v : bodies[0]->vertices)
        EXPECT_GE(v.texcoord0[1] - bodies[0]->vertices[0].texcoord0[1] + 1e-3f,
                  v.texcoord0[0] - bodies[0]->vertices[0].texcoord0[0]);
}

TEST_F(SceneDrawingTest, TilesWithoutADrawableSpriteShowOnlyWhenAsked)
{
    struct Case
    {
        const char* what;
        uint8_t tile;
    };
    const Case cases[] = {{"no sprite bound", 5}, {"a sprite without frames", 2}, {"past the table", 200}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Solid(0, 0, 19, 0, c.tile);
        Clear();
        drawing->DrawTiles(19, 19, false);
        EXPECT_EQ(QueuedCount(), 0u);
        drawing->DrawTiles(19, 19, true);
        const auto boxes = Bucket(19, 10);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(KeyMode(boxes[0]->key), kModeFlatColour);
        EXPECT_NEAR(boxes[0]->vertices[0].texcoord1[3], 0x55 / 255.0f, 1e-6);
        EXPECT_EQ(QueuedCount(), 1u);
    }
}

TEST_F(SceneDrawingTest, FarOutOnlyTheMainLayerIsDrawnWithVariantZeroAndNoEdges)
{
    Solid(0, 0, 19);
    Solid(0, 0, 18);
    LookAt(24.0f, 24.0f, 0.1f);
    drawing->DrawTiles(0, 20, false);
    EXPECT_EQ(Pages(19, 10), (std::vector<uint32_t>{0}));
    EXPECT_EQ(QueuedCount(), 1u);
}

TEST_F(SceneDrawingTest, FarOutSegmentsNotStreamedInShowAsBoxesWhenTheLevelStoresThem)
{
    Solid(0, 0);
    scene->Segments()->SaveBackup(); // the segment (0, 0) now has a blob in the level map
    // 16 segments to the right: segment 0 has left the streaming window (1 to 32) but is still in view,
    // whose half width at zoom 0.05 is 12000 world units.
    LookAt(16.0f * 768.0f, 24.0f, 0.05f);
    ASSERT_EQ(scene->Segments()->FindSegment(0, 0), nullptr);
    drawing->DrawTiles(19, 19, false);
    const auto boxes = Bucket(19, 10);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NEAR(boxes[0]->vertices[0].texcoord1[3], 0x44 / 255.0f, 1e-6);
    EXPECT_EQ(QueuedCount(), 1u);

    // Near, the same segment shows nothing.
    Clear();
    LookAt(16.0f * 768.0f, 24.0f, 0.2f);
    drawing->DrawTiles(19, 19, false);
    EXPECT_EQ(QueuedCount(), 0u);
}

TEST_F(SceneDrawingTest, ALayerScaleOfZeroDrawsNothingOnABackdropLayerAndLeavesOthersAlone)
{
    Solid(0, 0, 3);
    Solid(0, 0, 19);
    scene->set_layer_scale(3, 0.0f);
    scene->set_layer_scale(19, 0.0f);
    drawing->DrawTiles(0, 0xFFFFFFFFu, false);
    EXPECT_TRUE(Bucket(3, 10).empty());
    EXPECT_EQ(Pages(19, 10), (std::vector<uint32_t>{1}));
}

TEST_F(SceneDrawingTest, FilthIsAStripWithCapsOnTheMainLayer)
{
    Solid(0, 0);
    SegmentData* segment = scene->Segments()->FindSegment(0, 0);
    ASSERT_NE(segment, nullptr);
    FilthEntry entry;
    entry.bytes[0] = 1; // grime of kind 1 on the top side
    segment->SetFilth(0, 0, entry);
    drawing->DrawTiles(19, 19, false);
    const uint32_t strip = HashInt(0, 0, 0xB162AEBAu) % 5 + 1;
    EXPECT_EQ(Pages(19, 14), (std::vector<uint32_t>{kFilthPage, kFilthPage + strip, kFilthPage + 6}));

    // Filth does not need the tile's own sprite.
    Clear();
    Solid(0, 0, 19, 0, 5);
    drawing->DrawTiles(19, 19, false);
    EXPECT_EQ(Pages(19, 14), (std::vector<uint32_t>{kFilthPage, kFilthPage + strip, kFilthPage + 6}));
    EXPECT_EQ(QueuedCount(), 3u);

    // Far out filth is not drawn.
    Clear();
    LookAt(24.0f, 24.0f, 0.1f);
    drawing->DrawTiles(19, 19, false);
    EXPECT_TRUE(Bucket(19, 14).empty());
}

TEST_F(SceneDrawingTest, FilthThatRunsOnIntoTheNeighboursHasNoCapThere)
{
    Solid(0, 0);
    Solid(1, 0);
    Solid(2, 0);
    const uint32_t strip0 = kFilthPage + HashInt(0, 0, 0xB162AEBAu) % 5 + 1;
    const uint32_t strip1 = kFilthPage + HashInt(1, 0, 0xB162AEBAu) % 5 + 1;
    const uint32_t strip2 = kFilthPage + HashInt(2, 0, 0xB162AEBAu) % 5 + 1;
    struct Case
    {
        const char* what;
        FilthSides middle;
        std::vector<uint32_t> pages;
    };
    // The outer tiles carry grime on their tops throughout; the middle one changes.
    const std::vector<Case> cases = {
        {"one run of grime: caps at its two ends",
         {1, 0, 0, 0},
         {kFilthPage, strip0, strip1, strip2, kFilthPage + 6}},
        {"a clean middle: each tile capped at both ends",
         {0, 0, 0, 0},
         {kFilthPage, kFilthPage, strip0, strip2, kFilthPage + 6, kFilthPage + 6}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (int32_t x : {0, 2})
            SetTileFilth(*scene, x, 0, {1, 0, 0, 0}, true, true);
        SetTileFilth(*scene, 1, 0, c.middle, true, true);
        Clear();
        drawing->DrawTiles(19, 19, false);
        std::vector<uint32_t> expected = c.pages;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Pages(19, 14), expected);
    }
}

TEST_F(SceneDrawingTest, PropsAnimateWithSceneTimeAndNeedABoundSprite)
{
    drawing->SetPropSetIndex("props", 2);
    drawing->SetPropGroupIndex("lamp", 3);
    qo_prop* lamp = NewProp(2, 3, 4, 10, 30.0f, 30.0f);
    qo_prop* stray = NewProp(2, 5, 4, 10, 30.0f, 30.0f); // group 5 is bound to nothing
    qo_prop* deep = NewProp(2, 3, 4, 30, 30.0f, 30.0f);  // layer group past the scene's layers
    SegmentData* segment = scene->Segments()->FindSegment(0, 0);
    ASSERT_NE(segment, nullptr);
    for (qo_prop* prop : {lamp, stray, deep})
    {
        segment->AddProp(prop);
        prop->Release();
    }

    drawing->DrawProps(0.0f);
    const auto first = Pages(10, 3);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(QueuedCount(), 1u);
    Clear();
    drawing->DrawProps(1.0f / 12.0f + 1e-4f);
    EXPECT_EQ(Pages(10, 3), (std::vector<uint32_t>{(first[0] + 1) % 4}));

    // Far out props are not drawn, but the clock still runs.
    Clear();
    LookAt(24.0f, 24.0f, 0.1f);
    drawing->DrawProps(1.0f);
    EXPECT_EQ(QueuedCount(), 0u);
    EXPECT_NEAR(drawing->SceneTime(), 1.0f + 1.0f / 12.0f, 1e-3);

    // The sprite's first frame gives the prop's rectangle; without a sprite it is one tile.
    const qo_rectangle rect = scene->GetPropSpriteRect(*lamp);
    EXPECT_EQ(rect.top, -40.0f);
    EXPECT_EQ(rect.left, -10.0f);
    EXPECT_EQ(rect.bottom, 0.0f);
    EXPECT_EQ(rect.right, 10.0f);
    const qo_rectangle none = scene->GetPropSpriteRect(*stray);
    EXPECT_EQ(none.top, 0.0f);
    EXPECT_EQ(none.left, 0.0f);
    EXPECT_EQ(none.bottom, 48.0f);
    EXPECT_EQ(none.right, 48.0f);
}

TEST_F(SceneDrawingTest, BackdropPropsComeFromTheLevelBlocks)
{
    drawing->SetPropSetIndex("props", 2);
    drawing->SetPropGroupIndex("lamp", 3);
    qo_prop* hill = NewProp(2, 3, 4, 2, 30.0f, 30.0f);
    scene->Segments()->Store().LevelBlock(0, 0).Contents().AddProp(hill);
    hill->Release();
    drawing->DrawBackdropProps();
    EXPECT_EQ(Bucket(2, 3).size(), 1u);
    EXPECT_EQ(QueuedCount(), 1u);
}

TEST_F(SceneDrawingTest, StarsNeedTheirSpriteNearZoomAndAScale)
{
    LookAt(0.0f, 0.0f, 0.2f);
    drawing->DrawStars(1, 0);
    EXPECT_EQ(QueuedCount(), 0u); // no star sprite yet

    drawing->SetStarSprite("props", "star");
    drawing->DrawStars(1, 0);
    const auto stars = Pages(1, 0);
    ASSERT_FALSE(stars.empty());
    for (uint32_t page : stars)
        EXPECT_TRUE(page >= 10 && page <= 12) << page;

    Clear();
    scene->set_star_scale_top(0.0f);
    scene->set_star_scale_middle(0.0f);
    scene->set_star_scale_bottom(0.0f);
    drawing->DrawStars(1, 0);
    EXPECT_EQ(QueuedCount(), 0u);

    // Each scale alone draws stars: the top, middle and bottom of the view are scaled separately.
    const auto drawnWith = [&](float top, float middle, float bottom, float gradientMiddle)
    {
        Clear();
        scene->set_star_scale_top(top);
        scene->set_star_scale_middle(middle);
        scene->set_star_scale_bottom(bottom);
        scene->set_star_gradient_middle(gradientMiddle);
        drawing->DrawStars(1, 0);
        return QueuedCount();
    };
    EXPECT_GT(drawnWith(1.0f, 0.0f, 0.0f, 0.5f), 0u) << "top alone";
    EXPECT_GT(drawnWith(0.0f, 1.0f, 0.0f, 0.5f), 0u) << "middle alone";
    EXPECT_GT(drawnWith(0.0f, 0.0f, 1.0f, 0.5f), 0u) << "bottom alone";
    // The top scale fades out by the gradient's middle: moved down the view, it reaches more stars.
    EXPECT_GT(drawnWith(1.0f, 0.0f, 0.0f, 0.9f), drawnWith(1.0f, 0.0f, 0.0f, 0.1f)) << "gradient middle";

    Clear();
    scene->set_star_scale_top(1.0f);
    LookAt(0.0f, 0.0f, 0.1f);
    drawing->DrawStars(1, 0);
    drawing->DrawStars(99, 0);
    EXPECT_EQ(QueuedCount(), 0u);
}
} // namespace
