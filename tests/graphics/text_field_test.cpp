/*
 * Tests qo_text_field's line layout, its handling of a missing or unbuilt font, glyph placement by
 * alignment, scaled and rotated drawing with the draw mode it picks, the draw count and the script
 * bindings. The fixture builds a sprite manager on a recording renderer, adds a three-frame font
 * sprite and stores matching metadata in a qoFontLibrary; MakeField creates fields on that
 * library. Each draw is read back through Glyphs and Modes, which walk bucket 0 of the scene. A
 * test that counts output resets the renderer's queues before drawing, and gives each draw call a
 * reference from Handed.
 */
#include "graphics/text_field.h"

#include "graphics/entity_sprites_api.h"
#include "graphics/font_library.h"
#include "graphics/render_scene_api.h"
#include "graphics/sprite_manager.h"
#include "graphics/text_field_api.h"
#include "script/engine_globals.h"
#include "tests/graphics/renderer_fixture.h"
#include "tests/support/script_test_engine.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Runs the callable with stderr captured and returns what it printed, so expected log output can
// be compared or swallowed.
std::string Captured(const std::function<void()>& run)
{
    testing::internal::CaptureStderr();
    run();
    return testing::internal::GetCapturedStderr();
}

// Lets a unique_ptr own a field from qo_text_field::Create, calling Release rather than delete
// when it goes out of scope.
struct FieldDeleter
{
    void operator()(qo_text_field* field) const { field->Release(); }
};
using Field = std::unique_ptr<qo_text_field, FieldDeleter>;

struct Point
{
    float x, y;
};

// A 20-pixel font with ascent 15 whose glyph frames are each one 1 x 1 piece at the pen position, so a
// queued quad's first corner is where its glyph was placed.
class TextFieldTest : public testing::Test
{
protected:
    void SetUp() override
    {
        r.renderer->UpdateClientSize();
        Captured([&] { r.renderer->CreateSpriteManager(); });
        manager = r.renderer->SpriteManager();
        Captured([&] { manager->LoadSpriteSet("fonts"); });
        SpriteSet* set = manager->FindSpriteSet("fonts");
        // One page at cell 0,0 with no pixel data.
        set->AddPage(0, 0, nullptr, 0);
        // Frame f uses piece f alone; frames 0, 1 and 2 are the ones the metadata below maps to
        // 'a', 'b' and space.
        auto sprite = CreateSprite(3, 3);
        sprite->name = "plain_20";
        for (uint32_t f = 0; f < 3; ++f)
        {
            sprite->frames[f].firstPiece = f;
            sprite->frames[f].pieceCount = 1;
            sprite->frames[f].frameNumber = uint16_t(f);
            sprite->pieces[f] = SpritePiece{0, 0, 0, 1, 1, 0, 0};
        }
        // The set takes ownership of the sprite, so the raw pointer is kept for the font metadata
        // to refer to.
        Sprite* raw = sprite.get();
        set->AddSprite(std::move(sprite));
        Captured([&] { fonts.LoadFonts(manager); });

        auto font = std::make_unique<qoFontMetadata>();
        font->sprite = raw;
        font->pixelSize = 20;
        font->ascent = 15;
        // Advances are pen steps in pixels, so "ab" is 10 + 12 = 22 wide, the width most tests
        // expect.
        font->glyphs = {{'a', 0}, {'b', 1}, {' ', 2}};
        font->advances = {{'a', 10}, {'b', 12}, {' ', 5}};
        // Stored as plain_20, the name SetFont("plain", 20) finds, as FindFont("plain", 20) also
        // does later.
        fonts.StoreFont("plain_20", std::move(font));
        // The fixture's own reference to the scene; after every draw the tests expect RefCount
        // back at 1.
        scene = r.AddScene(1, 1);
    }

    Field MakeField(const std::string& text)
    {
        Field field(qo_text_field::Create(&fonts));
        // The font is set before the text so the text is laid out with the test font at once.
        Captured([&] { field->SetFont("plain", 20); });
        field->SetText(text);
        return field;
    }

    // World positions of the queued glyphs, in order.
    std::vector<Point> Glyphs() const
    {
        std::vector<Point> result;
        // Undoes the camera's scale and offset so positions come back in world units; only m00,
        // m11, tx and ty are read.
        const auto& t = scene->CameraTransform();
        for (PrimitiveChunk* chunk = scene->BucketHead(0); chunk != nullptr; chunk = chunk->next)
            for (uint32_t i = 0; i < chunk->count; ++i)
            {
                // The first corner of each quad, which the 1 x 1 pieces put at the glyph's pen
                // position.
                const float* p = chunk->slots[i].vertices[0].position;
                result.push_back({(p[0] - t.tx) / t.m00, (p[1] - t.ty) / t.m11});
            }
        return result;
    }
    std::vector<uint8_t> Modes() const
    {
        std::vector<uint8_t> result;
        for (PrimitiveChunk* chunk = scene->BucketHead(0); chunk != nullptr; chunk = chunk->next)
            for (uint32_t i = 0; i < chunk->count; ++i)
                result.push_back(KeyMode(chunk->slots[i].key));
        return result;
    }
    // Adds a reference before handing the scene to a draw call; since RefCount is 1 afterwards,
    // each draw call gives back the reference it was handed.
    qo_render_scene* Handed()
    {
        scene->AddRef();
        return scene;
    }

    TempDir dir;
    // Members are built in declaration order, so the renderer and the sprite set loads all run
    // inside the temporary working directory.
    ScopedWorkingDir cwd{dir.path()};
    RecordingRenderer r;
    qoSpriteManager* manager = nullptr;
    qoFontLibrary fonts;
    qo_render_scene* scene = nullptr;
};

TEST_F(TextFieldTest, LayoutBreaksLinesAndMeasuresThem)
{
    // Seventy characters, six more than the 64 glyphs one line holds here.
    const std::string seventy(70, 'a');
    // A line feed counts as a glyph of its line but adds no width. The first line's height is the
    // ascent, 15, and each later line is 20, so "a\nb\n\nab" gives 15 + 20 + 20 + 20 = 75. A
    // trailing feed leaves an empty line of height 0. Empty text still has one line and height 15.
    // Past 64 glyphs, characters up to the next line feed are dropped: 640 = 64 x 10, and "b"
    // still starts the second line.
    const struct
    {
        std::string text;
        std::vector<uint32_t> glyphCounts;
        std::vector<int> widths;
        std::vector<int> heights;
        uint32_t textHeight;
    } cases[] = {
        {"ab\nab", {3, 2}, {22, 22}, {15, 20}, 35},
        {"ab\n", {3, 0}, {22, 0}, {15, 0}, 15},
        {"", {0}, {0}, {0}, 15},
        {"a\nb\n\nab", {2, 2, 1, 2}, {10, 12, 0, 22}, {15, 20, 20, 20}, 75},
        {seventy, {64}, {640}, {15}, 15},
        {std::string(66, 'a') + "\nb", {64, 1}, {640, 12}, {15, 20}, 35},
        // Characters the font lacks take frame 0 and no room; a two-byte code point is one glyph.
        {"a\xC3\xA9z", {3}, {10}, {15}, 15},
    };
    for (const auto& c : cases)
    {
        Field field = MakeField(c.text);
        std::vector<uint32_t> counts;
        std::vector<int> widths;
        std::vector<int> heights;
        for (const TextLine& line : field->Lines())
        {
            counts.push_back(line.glyphCount);
            widths.push_back(line.width);
            heights.push_back(line.height);
            // Each line keeps two height fields and they must agree.
            EXPECT_EQ(line.heightCopy, line.height);
        }
        EXPECT_EQ(counts, c.glyphCounts) << c.text;
        EXPECT_EQ(widths, c.widths) << c.text;
        EXPECT_EQ(heights, c.heights) << c.text;
        EXPECT_EQ(field->GetTextHeight(), c.textHeight) << c.text;
        // The minimum height is the ascent, whatever the text.
        EXPECT_EQ(field->MinimumHeight(), 15u);
    }
    Field field = MakeField("ab\nb");
    EXPECT_EQ(field->GetTextWidth(), 22u);
    EXPECT_EQ(field->Lines()[0].glyphs[2].frame, 0u) << "the line feed is not in the font";
    EXPECT_EQ(field->Lines()[0].glyphs[1].frame, 1u);
    // Glyphs carry the font sprite's global index, not its index within the set.
    EXPECT_EQ(field->Lines()[1].glyphs[0].sprite,
              manager->FindSpriteSet("fonts")->FindSprite("plain_20")->globalIndex);
}

TEST_F(TextFieldTest, AMissingFontLeavesNoLinesAndTheOldHeight)
{
    Field field(qo_text_field::Create(&fonts));
    // Before any font is set, a field reports a text height of 30 and a width of 2048.
    EXPECT_EQ(field->GetTextHeight(), 30u);
    EXPECT_EQ(field->GetWidth(), 2048u);
    // The default font is missing, so SetText logs the error, keeps the text and lays out no
    // lines.
    EXPECT_EQ(Captured([&] { field->SetText("ab"); }), "Font envy_bold : 20 doesn't exist.\n");
    EXPECT_TRUE(field->Lines().empty());
    EXPECT_EQ(field->GetTextHeight(), 30u);
    EXPECT_EQ(field->GetTextWidth(), 0u);
    EXPECT_EQ(field->GetText(), "ab");
    // Every setter lays the text out again; once the font exists the stored text appears.
    EXPECT_EQ(Captured([&] { field->SetColour(0xFF00FF00); }), "Font envy_bold : 20 doesn't exist.\n");
    Captured([&] { field->SetFont("plain", 20); });
    ASSERT_EQ(field->Lines().size(), 1u);
    EXPECT_EQ(field->GetTextWidth(), 22u);
    // Only the two letters are queued, and the scene reference handed over is released again.
    field->Draw(Handed(), 0, 0, 0, 0);
    EXPECT_EQ(Glyphs().size(), 2u);
    EXPECT_EQ(scene->RefCount(), 1u);

    // A font rendered but not built yet lays out, yet has no sprite to draw: nothing is queued, not
    // the error sprite.
    auto unbuilt = std::make_unique<qoFontMetadata>(*fonts.FindFont("plain", 20));
    unbuilt->sprite = nullptr;
    fonts.StoreFont("unbuilt_20", std::move(unbuilt));
    Captured([&] { field->SetFont("unbuilt", 20); });
    EXPECT_EQ(field->GetTextWidth(), 22u);
    // Clears earlier quads so only this draw's output is counted.
    r.renderer->ResetQueues();
    field->Draw(Handed(), 0, 0, 0, 0);
    EXPECT_TRUE(Glyphs().empty());
    EXPECT_EQ(scene->RefCount(), 1u);
}

TEST_F(TextFieldTest, GlyphsArePlacedByAlignmentOnTheirBaselines)
{
    // The baseline sits at y + 15, the ascent. Align 1 centres each 22-pixel line: (100 - 22) / 2
    // = 39. Align 2 right-aligns it: 2048 - 22 = 2026, and -2000 + 2026 = 26. alignV 1 raises the
    // block by half the 35-pixel text height and alignV 2 by all of it.
    const struct
    {
        uint32_t align, alignV, width;
        float x, y;
        Point first, second;
    } cases[] = {
        {0, 0, 2048, 3, 4, {3, 19}, {13, 19}},
        // A 22-pixel line right-aligned in a 2048 box starts at x + 2026.
        {2, 0, 2048, -2000, 0, {26, 15}, {36, 15}},
        {1, 0, 100, 0, 0, {39, 15}, {49, 15}},
        {0, 1, 100, 0, 0, {0, 15 - 17.5f}, {10, 15 - 17.5f}},
        {0, 2, 100, 0, 0, {0, 15 - 35}, {10, 15 - 35}},
    };
    for (const auto& c : cases)
    {
        r.renderer->ResetQueues();
        Field field = MakeField("ab\nab");
        field->SetWidth(c.width);
        field->SetAlign(c.align);
        field->SetAlignV(c.alignV);
        field->Draw(Handed(), 0, 0, c.x, c.y);
        const std::vector<Point> glyphs = Glyphs();
        // Three glyphs on the first line, including the line feed, and two on the second; so
        // glyphs[3] starts the second line.
        ASSERT_EQ(glyphs.size(), 5u);
        EXPECT_NEAR(glyphs[0].x, c.first.x, 0.01) << c.align << c.alignV;
        EXPECT_NEAR(glyphs[0].y, c.first.y, 0.01) << c.align << c.alignV;
        EXPECT_NEAR(glyphs[1].x, c.second.x, 0.01) << c.align << c.alignV;
        // The second line's baseline is one pixel size further down.
        EXPECT_NEAR(glyphs[3].y, c.first.y + 20, 0.01);
        EXPECT_EQ(scene->RefCount(), 1u);
    }
}

TEST_F(TextFieldTest, ScaledAndRotatedDrawingAndTheUnfilteredMode)
{
    Field field = MakeField("ab");
    // Rotated 90 degrees, the pen moves down the screen.
    field->DrawScaled(Handed(), 0, 0, 100, 50, 1, 1, 90);
    std::vector<Point> glyphs = Glyphs();
    ASSERT_EQ(glyphs.size(), 2u);
    // Rotated, the 15-pixel ascent shifts the glyph left in x instead of down, and the 10-pixel
    // advance of 'a' moves the pen down in y.
    EXPECT_NEAR(glyphs[0].x, 100 - 15, 0.05);
    EXPECT_NEAR(glyphs[0].y, 50, 0.05);
    EXPECT_NEAR(glyphs[1].x, 100 - 15, 0.05);
    EXPECT_NEAR(glyphs[1].y, 50 + 10, 0.05);
    r.renderer->ResetQueues();
    field->DrawScaled(Handed(), 0, 0, 0, 0, 2, 3, 0);
    glyphs = Glyphs();
    // Scaled by 2 and 3, the second glyph sits at 10 x 2 = 20 and its baseline at 15 x 3 = 45.
    EXPECT_NEAR(glyphs[1].x, 20, 0.01);
    EXPECT_NEAR(glyphs[1].y, 45, 0.01);

    // In these cases mode 2 holds while each scale and the zoom stay within 0.0005 of 1 and the
    // rotation within 0.009 of 0; a scale off by 0.002, a rotation of 0.02 or a zoom of 2 give
    // mode 1.
    const struct
    {
        float sx, sy, rotation, zoom;
        uint8_t mode;
    } modes[] = {
        {1, 1, 0, 1, 2},     {1.0005f, 1, 0.005f, 1, 2}, {1.002f, 1, 0, 1, 1},  {1, 0.998f, 0, 1, 1},
        {1, 1, 0.02f, 1, 1}, {1, 1, -0.009f, 1, 2},      {1, 1, 0, 1.0005f, 2}, {1, 1, 0, 2, 1},
    };
    for (const auto& m : modes)
        EXPECT_EQ(qo_text_field::DrawMode(m.sx, m.sy, m.rotation, m.zoom), m.mode)
            << m.sx << " " << m.sy << " " << m.rotation << " " << m.zoom;

    r.renderer->ResetQueues();
    field->DrawScaled(Handed(), 0, 0, 0, 0, 1.0005f, 1, 0.005f);
    field->DrawScaled(Handed(), 0, 0, 0, 0, 1.002f, 1, 0);
    scene->SetCamera(0, 0, 1.5f, 0);
    field->Draw(Handed(), 0, 0, 0, 0);
    // Two quads per draw: the near-identity draw gives 2, the 1.002 scale gives 1, and after
    // SetCamera with 1.5 as its third argument a plain draw also gives 1.
    EXPECT_EQ(Modes(), (std::vector<uint8_t>{2, 2, 1, 1, 1, 1}));
    EXPECT_EQ(scene->RefCount(), 1u);
}

TEST_F(TextFieldTest, DrawCountStopsAfterTheLineThatReachesTheCount)
{
    const struct
    {
        uint32_t count;
        size_t drawn;
    } cases[] = {{0, 3}, {1, 3}, {3, 3}, {4, 6}, {6, 6}, {100, 6}};
    Field field = MakeField("ab\nab\n");
    for (const auto& c : cases)
    {
        r.renderer->ResetQueues();
        field->DrawCount(Handed(), 0, 0, 0, 0, c.count);
        EXPECT_EQ(Glyphs().size(), c.drawn) << c.count;
    }
    EXPECT_EQ(scene->RefCount(), 1u);
}

TEST_F(TextFieldTest, ScriptsLayOutAndDrawText)
{
    // The script bindings reach the renderer and font library through these globals; they are
    // cleared afterwards so later tests do not see them.
    g_renderer = r.renderer.get();
    g_font_library = &fonts;
    {
        ScriptTestEngine script(
            [](AngelScript::asIScriptEngine* engine)
            {
                RegisterRenderSceneApi(engine);
                RegisterSpriteApi(engine);
                RegisterTextApi(engine);
            });
        ASSERT_TRUE(script.Compile(R"(
            string test()
            {
                qo_text_field@ t = qo_text_field();
                t.set_font("plain", 20);
                t.text = "ab\nb";
                t.colour = 0xFF00FF00;
                t.width = 500;
                t.set_align(1);
                t.align_v = 0;
                qo_render_scene@ scene = qo_render_scene(1, 1);
                add_scene_to_renderer(scene);
                t.draw(scene, 0, 0, 0, 0);
                t.draw(scene, 0, 0, 0, 0, 2, 2, 45);
                t.draw_count(scene, 0, 0, 0, 0, 1);
                qo_font_builder@ fb = qo_font_builder();
                fb.build_font();
                return t.text + "|" + t.get_text() + "|" + t.width + " " + t.text_width + " " + t.get_text_height();
            }
        )")) << script.messages();
        std::string outcome;
        Captured([&] { outcome = script.Run("string test()"); });
        // An empty outcome means the script ran without an error.
        ASSERT_EQ(outcome, "");
        // Width 500 as set, text width 22 from the wider line "ab", and text height 15 + 20 = 35.
        EXPECT_EQ(script.ReturnedString(), "ab\nb|ab\nb|500 22 35");
    }
    g_renderer = nullptr;
    g_font_library = nullptr;
}
} // namespace
