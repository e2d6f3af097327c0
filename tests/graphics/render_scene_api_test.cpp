/*
 * Drives the script bindings registered by RegisterRenderSceneApi through a test script engine
 * against a recording renderer. Scripts create qo_render_scene objects, hand them to the renderer
 * and draw into them. The tests then inspect the renderer's batches, staging vertices, stored
 * background colour and device calls. The fixture publishes the renderer through g_renderer for
 * the length of each test.
 */
#include "graphics/render_scene_api.h"

#include "script/engine_globals.h"
#include "tests/graphics/renderer_fixture.h"
#include "tests/support/script_test_engine.h"

#include <gtest/gtest.h>

namespace
{
class RenderSceneApi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Client size is read first so that the view size the script functions report (1200 x 675)
        // is in place before any script runs.
        r.renderer->UpdateClientSize();
        // The script functions reach the renderer through this global. TearDown nulls it so it
        // never points past the fixture's lifetime.
        g_renderer = r.renderer.get();
    }
    void TearDown() override { g_renderer = nullptr; }

    RecordingRenderer r; // 1200 x 800 client, 1200 x 675 view
    // The engine registers the API when it is constructed, before any Compile.
    ScriptTestEngine script{[](AngelScript::asIScriptEngine* engine) { RegisterRenderSceneApi(engine); }};
};

TEST_F(RenderSceneApi, ScriptsMakeScenesAddThemOnceAndDrawIntoThem)
{
    ASSERT_TRUE(script.Compile(R"(
        void run()
        {
            qo_render_scene@ scene = qo_render_scene(3, 2);
            add_scene_to_renderer(scene);
            add_scene_to_renderer(scene);
            scene.draw_rectangle(0, 0, -600, -337.5, 0, 0, 0, 0xFFFF0000);
            scene.draw_line(2, 1, 0, 0, 10, 10, 2, 0xFF00FF00);
            scene.draw_gradient(7, 9, 0, 0, 10, 10, 0xFFFFFFFF, 0, 0, 0);
            scene.draw_gradient_dithered(0, 1, 0, 0, 10, 10, 0xFF000000, 0, 0, 0);
            scene.draw_rectangle_glass(1, 0, -10, -10, 10, 10, 30, 0x40FFFFFF);
            scene.update_glass_texture(1, 1);
            scene.begin_trail(1, 1);
            scene.end_trail();
        }
    )")) << script.messages();
    ASSERT_EQ(script.Run("void run()"), "");
    // Adding the same handle twice leaves only one scene in the renderer.
    ASSERT_EQ(r.renderer->SceneCount(), 1u);
    r.renderer->BuildBatches();
    // Everything queued, with the script's handle gone: the renderer keeps the scene.
    uint32_t quads = 0;
    for (uint32_t i = 0; i < r.renderer->BatchCount(); ++i)
    {
        quads += r.renderer->Batch(i).quads;
    }
    // Eight draw calls give thirteen quads in total; the 6 is the glass panel's blur, panel and
    // four outlines.
    EXPECT_EQ(quads, 1u + 1 + 1 + 1 + 6 + 1 + 2 + 1);
    // The factory's camera: world (-600, -337.5) is the view's corner, clip (-1, -1).
    bool found = false;
    // Scans every staging vertex for the rectangle's corner: red (1 and 0 in the first two colour
    // channels) at clip (-1, -1).
    for (uint32_t v = 0; v < quads * 4; ++v)
    {
        const gfx::Vertex& vertex = r.Staging()[v];
        if (vertex.position[0] == -1.0f && vertex.position[1] == -1.0f && vertex.texcoord1[0] == 1.0f &&
            vertex.texcoord1[1] == 0.0f)
        {
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(RenderSceneApi, ViewSizeBackgroundAndScreenshotFunctions)
{
    ASSERT_TRUE(script.Compile(R"(
        int width() { return get_screen_width(); }
        int height() { return get_screen_height(); }
        void paint() { set_background_colour(0x00123456); save_screenshot(); }
    )")) << script.messages();
    ASSERT_EQ(script.Run("int width()"), "");
    EXPECT_EQ(script.ReturnedInt(), 1200);
    ASSERT_EQ(script.Run("int height()"), "");
    // The script sees the view height 675, not the 800 client height.
    EXPECT_EQ(script.ReturnedInt(), 675);
    ASSERT_EQ(script.Run("void paint()"), "");
    // The alpha byte is forced to 0xFF, so 0x00123456 is stored as 0xFF123456.
    EXPECT_EQ(r.renderer->BackgroundColour(), 0xFF123456u);
    r.renderer->BuildBatches();
    // The screenshot request appears as a render-target read only once a frame has been rendered.
    r.renderer->RenderFrame();
    EXPECT_FALSE(r.device->CallsStartingWith("ReadRenderTarget").empty());
}

TEST_F(RenderSceneApi, ScenesLiveOnWhileEitherSideHoldsThem)
{
    ASSERT_TRUE(script.Compile(R"(
        qo_render_scene@ kept;
        void make() { @kept = qo_render_scene(1, 1); }
        void add() { add_scene_to_renderer(kept); }
        void drop() { @kept = null; }
        void draw() { kept.draw_rectangle(0, 0, -1, -1, 1, 1, 0, 0xFFFFFFFF); }
    )")) << script.messages();
    ASSERT_EQ(script.Run("void make()"), "");
    // Not drawn by the renderer yet: nothing is queued.
    ASSERT_EQ(script.Run("void draw()"), "");
    r.renderer->BuildBatches();
    // The scene is not in the renderer yet, so the draw adds nothing and one batch is all this
    // build yields.
    EXPECT_EQ(r.renderer->BatchCount(), 1u);
    // Clears the previous build before the scene is added.
    r.renderer->ResetQueues();
    ASSERT_EQ(script.Run("void add()"), "");
    ASSERT_EQ(script.Run("void draw()"), "");
    ASSERT_EQ(script.Run("void drop()"), "");
    r.renderer->BuildBatches();
    // Dropping the script's handle after drawing does not lose the rectangle. The renderer's
    // reference keeps the scene alive, and its quad adds a second batch.
    EXPECT_EQ(r.renderer->BatchCount(), 2u);
}
} // namespace
