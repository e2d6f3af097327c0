/*
 * Tests the entity sprite object, and its script bindings, against a real sprite manager on a
 * recording renderer. The fixture switches into a temporary directory, writes flat-colour PNG
 * frames under content_src/sprites, creates the sprite manager and a 1024 x 1024 buffer named
 * "ents", and points the global renderer at the fixture's renderer until teardown. Each test
 * builds sets from those frames; a qo_entity_sprites then caches a name, adds sets and takes a
 * buffer before it looks up or draws. Queued quads are read back by walking a scene's buckets, and
 * stderr is captured so log lines compare exactly.
 */
#include "graphics/entity_sprites.h"

#include "graphics/entity_sprites_api.h"
#include "graphics/png.h"
#include "graphics/render_scene_api.h"
#include "graphics/sprite_builder.h"
#include "graphics/sprite_manager.h"
#include "script/engine_globals.h"
#include "tests/graphics/renderer_fixture.h"
#include "tests/support/script_test_engine.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Runs a callable with stderr redirected and returns what it wrote; setup also uses it just to
// silence output.
std::string Captured(const std::function<void()>& run)
{
    testing::internal::CaptureStderr();
    run();
    return testing::internal::GetCapturedStderr();
}

// Writes a w x h PNG filled with one ARGB colour, creating its folders first; a failed ASSERT
// returns only from this helper, and the test goes on marked as failed.
void WriteFrame(const std::string& path, uint32_t w, uint32_t h, uint32_t colour)
{
    qoImage image;
    ASSERT_TRUE(image.Create(w, h));
    for (uint32_t i = 0; i < w * h; ++i)
        image.Pixels()[i] = colour;
    fs::create_directories(fs::path(path).parent_path());
    ASSERT_EQ(write_png_file(image, path), 1);
}

// Collects every queued primitive of a scene, bucket by bucket in index order and along each
// bucket's chunk list, as pointers into the chunks' slots.
std::vector<RenderPrimitive*> Queued(const qo_render_scene& scene)
{
    std::vector<RenderPrimitive*> result;
    for (uint32_t bucket = 0; bucket < scene.BucketCount(); ++bucket)
        for (PrimitiveChunk* chunk = scene.BucketHead(bucket); chunk != nullptr; chunk = chunk->next)
            for (uint32_t i = 0; i < chunk->count; ++i)
                result.push_back(&chunk->slots[i]);
    return result;
}

class EntitySpritesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        r.renderer->UpdateClientSize();
        Captured([&] { r.renderer->CreateSpriteManager(); });
        manager = r.renderer->SpriteManager();
        // Code that reaches the renderer through the global finds the fixture's; TearDown clears
        // it so no later test sees this renderer after it is destroyed.
        g_renderer = r.renderer.get();
        // "hero": idle (3 frames, one of 150 x 40 crossing a cell edge) and coin (2 palettes of 2).
        WriteFrame("content_src/sprites/hero/idle0001.png", 10, 10, 0xFFFF0000);
        WriteFrame("content_src/sprites/hero/idle0002.png", 150, 40, 0xFF00FF00);
        WriteFrame("content_src/sprites/hero/idle0003.png", 12, 8, 0xFF0000FF);
        WriteFrame("content_src/sprites/hero/coin_1_0001.png", 6, 6, 0xFFFFFF00);
        WriteFrame("content_src/sprites/hero/coin_1_0002.png", 6, 6, 0xFFFFFF00);
        WriteFrame("content_src/sprites/hero/coin_2_0001.png", 6, 6, 0xFF00FFFF);
        WriteFrame("content_src/sprites/hero/coin_2_0002.png", 6, 6, 0xFF00FFFF);
        // The "other" set also has an "idle", so a later set can replace the hero's sprite of that
        // name.
        WriteFrame("content_src/sprites/other/idle0001.png", 20, 20, 0xFFFFFFFF);
        manager->CreateSpriteBuffer("ents", 1024, 1024);
    }
    void TearDown() override { g_renderer = nullptr; }

    // Builds a set from the frames under content_src/sprites/<path>, each named sprite with origin
    // (5, 5), with the build output swallowed.
    void BuildSet(const std::string& set, const std::string& path, const std::vector<std::string>& names)
    {
        Captured(
            [&]
            {
                qoSpriteBuilder builder(manager, set);
                builder.SetPath(path);
                for (const std::string& name : names)
                    builder.Add(5, 5, name);
                builder.Build();
            });
    }

    TempDir dir;
    // Members are built in declaration order, so the working directory is already the temp dir
    // when the renderer is made and SetUp writes relative paths; destruction runs in reverse, cwd
    // before dir.
    ScopedWorkingDir cwd{dir.path()};
    RecordingRenderer r;
    qoSpriteManager* manager = nullptr;
};

TEST_F(EntitySpritesTest, ScriptsBuildSetsAndQueryTheirSprites)
{
    ScriptTestEngine script(
        [](AngelScript::asIScriptEngine* engine)
        {
            RegisterRenderSceneApi(engine);
            RegisterSpriteApi(engine);
        });
    ASSERT_TRUE(script.Compile(R"(
        string test()
        {
            qo_sprite_builder@ builder = qo_sprite_builder("hero");
            builder.set_path("hero/");
            builder.add(5, 5, "idle");
            builder.add_force_length(-3, 2, "coin", 40);
            builder.build();
            qo_entity_sprites s;
            s.cache("ents");
            s.add_sprite_set("hero", 1.0f);
            s.set_buffer("ents");
            s.add_sprite("idle", 1.0f);
            s.update_sprite("idle", 1.0f);
            s.remove_sprite("idle");
            qo_entity_sprites copy = s;
            qo_rectangle r = s.get_sprite_rect("idle", 1);
            qo_rectangle none = s.get_sprite_rect("nothing", 0);
            return s.get_sprite_count("hero") + " " + s.get_tile_count("hero") + " "
                + s.get_palette_count("coin") + " " + s.get_palette_count("nothing") + " "
                + s.get_animation_length("idle") + " " + copy.get_animation_length("coin") + " "
                + s.get_animation_length("nothing") + " "
                + r.top + "," + r.left + "," + r.bottom + "," + r.right + " "
                + none.top + "," + none.left + "," + none.bottom + "," + none.right + " "
                + s.get_sprite_name("hero", 0) + " " + s.get_sprite_name("hero", 1) + " "
                + s.get_sprite_name("hero", 2) + " [" + s.get_sprite_name("missing", 0) + "]";
        }
    )")) << script.messages();
    std::string outcome;
    // An empty result from Run is taken as success; otherwise the assert shows the captured log.
    const std::string log = Captured([&] { outcome = script.Run("string test()"); });
    ASSERT_EQ(outcome, "") << log;
    EXPECT_NE(log.find("Sprite set \"missing\" not found.\n"), std::string::npos) << log;
    // Frame 2 of idle is 150 x 40 at origin (5, 5): bounds grown by 2.
    EXPECT_EQ(script.ReturnedString(), "2 0 2 0 3 2 -1 -7,-7,37,147 0,0,1,1 idle coin error_sprite []");
    ASSERT_NE(manager->FindSpriteSet("hero"), nullptr);
    // Still 2 after the script's remove_sprite, so removal on the entity object leaves the
    // manager's set as it was.
    EXPECT_EQ(manager->FindSpriteSet("hero")->SpriteCount(), 2u);
}

TEST_F(EntitySpritesTest, MissingSetsSpritesAndBuffersReportAndDrawNothing)
{
    BuildSet("hero", "hero/", {"idle", "coin"});
    qo_render_scene* scene = r.AddScene(1, 1);
    // Constructed but never cached: name lookups fail with a log line, while animation length (-1)
    // and palette count (0) fail silently.
    qo_entity_sprites uncached;
    uncached.Construct(manager);
    uncached.SetBuffer("ents");

    const struct
    {
        std::function<void()> call;
        const char* log;
    } cases[] = {
        {[&] { uncached.AddSpriteSet("nope", 0); }, "Sprite set \"nope\" not found.\n"},
        {[&] { EXPECT_EQ(uncached.GetSpriteCount("nope"), 0u); }, "Sprite set \"nope\" not found.\n"},
        {[&] { EXPECT_EQ(uncached.GetTileCount("nope"), 0u); }, "Sprite set \"nope\" not found.\n"},
        {[&] { EXPECT_EQ(uncached.GetSpriteName("nope", 0), ""); }, "Sprite set \"nope\" not found.\n"},
        {[&] { uncached.SetBuffer("nobuffer"); }, "SPRITE BUFFER \"nobuffer\" NOT FOUND"},
        {[&] { EXPECT_EQ(uncached.FindSprite("idle"), 0u); }, "Cannot find \"idle\" in entity sprites\n"},
        {[&] { EXPECT_EQ(uncached.GetAnimationLength("idle"), -1); }, ""},
        {[&] { EXPECT_EQ(uncached.GetPaletteCount("idle"), 0u); }, ""},
        {[&]
         {
             // Draw takes the scene with one reference and releases it on every path, so each call
             // is preceded by AddRef; the final RefCount of 1 shows that none leaked or was
             // released twice.
             scene->AddRef();
             uncached.Draw(scene, 0, 0, "idle", 0, 0, 0, 0, 0, 1, 1, 0xFFFFFFFF);
         },
         "Failed to draw idleNo sprite buffer assigned to entity.\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Captured(c.call), c.log);

    // Cached and with a buffer, a missing name still draws nothing.
    qo_entity_sprites sprites;
    sprites.Construct(manager);
    sprites.Cache("ents");
    sprites.AddSpriteSet("hero", 0);
    sprites.SetBuffer("ents");
    scene->AddRef();
    EXPECT_EQ(Captured([&] { sprites.Draw(scene, 0, 0, "ghost", 0, 0, 0, 0, 0, 1, 1, 0xFFFFFFFF); }),
              "Cannot find \"ghost\" in entity sprites\n");
    EXPECT_TRUE(Queued(*scene).empty());
    EXPECT_EQ(scene->RefCount(), 1u) << "every draw path releases the scene it was handed";
}

TEST_F(EntitySpritesTest, DrawQueuesOnePieceQuadPerPieceOfTheFrame)
{
    BuildSet("hero", "hero/", {"idle", "coin"});
    qo_render_scene* scene = r.AddScene(2, 2);
    qo_entity_sprites sprites;
    sprites.Construct(manager);
    sprites.Cache("ents");
    sprites.AddSpriteSet("hero", 0);
    sprites.SetBuffer("ents");
    const Sprite* idle = manager->FindSpriteSet("hero")->FindSprite("idle");
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(sprites.FindSprite("idle"), idle->globalIndex);
    // Frame 1 is the 150 x 40 one that crosses a cell edge, so it is split into more than one
    // piece.
    const uint32_t pieces = idle->frames[1].pieceCount;
    ASSERT_GT(pieces, 1u);

    scene->AddRef();
    sprites.Draw(scene, 1, 1, "idle", 1, 0, 0, 0, 0, 1, 1, 0xFFFFFFFF);
    std::vector<RenderPrimitive*> queued = Queued(*scene);
    ASSERT_EQ(queued.size(), pieces);
    for (const RenderPrimitive* quad : queued)
    {
        EXPECT_EQ(KeyMode(quad->key), kModeMain);
        EXPECT_EQ(KeyTexture(quad->key), manager->FindSpriteBuffer("ents")->TextureIndex());
        EXPECT_NE(quad->cell, 0u) << "mapped into a buffer cell";
    }
    // A frame beyond the last is clamped to it.
    scene->AddRef();
    // Frame 99 clamps to frame 2, the last of three, so its pieces add to those already queued for
    // frame 1.
    sprites.Draw(scene, 1, 1, "idle", 99, 0, 0, 0, 0, 1, 1, 0xFFFFFFFF);
    EXPECT_EQ(Queued(*scene).size(), pieces + idle->frames[2].pieceCount);
    EXPECT_EQ(scene->RefCount(), 1u);

    // Trail sprites go to the trail layer with the trail colour as their fog word.
    scene->trailLayer = 0;
    scene->trailSubLayer = 1;
    scene->AddRef();
    sprites.DrawTrailSprite(scene, "idle", 0, 0x80102030, 2, 3, 0.5f, 0, 0, 0, 1, 1);
    bool trail = false;
    for (const RenderPrimitive* quad : Queued(*scene))
        if (KeyMode(quad->key) == kModeTrailSprite)
        {
            trail = true;
            // The fog word keeps the trail colour's RGB with its alpha raised from 0x80 to 0xFF.
            EXPECT_EQ(quad->fog, 0xFF102030u);
            EXPECT_EQ(quad->vertices[0].texcoord0[2], 1.0f);
            EXPECT_EQ(quad->vertices[0].texcoord0[3], 1.5f);
        }
    EXPECT_TRUE(trail);
    EXPECT_EQ(scene->RefCount(), 1u);
}

TEST_F(EntitySpritesTest, ALaterSetReplacesASpriteOfTheSameName)
{
    // Both sets hold an "idle"; adding "other" after "hero" makes the name resolve to other's
    // sprite.
    BuildSet("hero", "hero/", {"idle"});
    BuildSet("other", "other/", {"idle"});
    qo_entity_sprites a;
    a.Construct(manager);
    a.Cache("shared");
    a.AddSpriteSet("hero", 0);
    a.AddSpriteSet("other", 0);
    const Sprite* second = manager->FindSpriteSet("other")->FindSprite("idle");
    EXPECT_EQ(a.FindSprite("idle"), second->globalIndex);
    // Another object caching the same name shares the handle.
    qo_entity_sprites b;
    b.Construct(manager);
    // Caching under the same name "shared" gives b the lookups a already made, without b adding
    // any set.
    b.Cache("shared");
    EXPECT_EQ(b.FindSprite("idle"), second->globalIndex);
    // Other's idle is 20 x 20 at origin (5, 5), grown by 2 as in the script test: 20 + 2 - 5 = 17.
    EXPECT_EQ(b.GetSpriteRect("idle", 0).right, 22.0f - 5.0f);
}
} // namespace
