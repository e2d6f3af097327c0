// A script builds a sprite set from PNG frames and a font from DejaVu, then draws a sprite and a line
// of text: the captured window shows both where they were drawn.

#include "tests/e2e/sprite_frames.h"
#include "tests/support/captured_picture.h"
#include "tests/support/game_run.h"

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;

namespace
{
constexpr uint32_t kSpriteColour = 0xFF2080E0;

// Text pixels: yellow, at full or partial coverage over the black background.
bool IsText(uint32_t c)
{
    const uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    return r > 60 && g > 60 && b < 20 && r + 30 > g && g + 30 > r;
}

struct Box
{
    uint32_t count = 0;
    uint32_t left = ~0u, top = ~0u, right = 0, bottom = 0;
    void Add(uint32_t x, uint32_t y)
    {
        ++count;
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + 1);
        bottom = std::max(bottom, y + 1);
    }
};

constexpr const char* kScript = R"(
qo_render_scene@ scene;
qo_entity_sprites sprites;
qo_text_field@ label;
int frame = 0;

void initialise()
{
    create_sprite_buffer("sprites", 1020, 1020, 0);
    qo_sprite_builder@ builder = qo_sprite_builder("e2e_text");
    builder.set_path("e2e/");
    builder.add(0, 0, "block");
    builder.build();
    qo_font_builder@ fonts = qo_font_builder();
    fonts.add_font("DejaVuSans.ttf", "dejavu", 40);
    fonts.build_font();
    build_virtual_texture_space();

    @scene = qo_render_scene(1, 1);
    add_scene_to_renderer(scene);
    sprites.cache("e2e_text");
    sprites.add_sprite_set("e2e_text", 0);
    sprites.set_buffer("sprites");

    @label = qo_text_field();
    label.set_font("dejavu", 40);
    label.colour = 0xFFFFFF00;
    label.text = "Hello";
    print("script: text " + label.text_width + " x " + label.text_height + "\n");
}

void main()
{
    frame++;
    if (frame == 20)
        print("script: drawn\n");
}

void draw()
{
    sprites.draw(scene, 0, 0, "block", 0, 0, -200, -40, 0, 1, 1, 0xFFFFFFFF);
    label.draw(scene, 0, 0, 50, -20);
}
)";
} // namespace

TEST(SpriteText, ScriptBuildsAndDrawsASpriteAndALineOfText)
{
    Xvfb xvfb("1920x1080x24");
    ASSERT_TRUE(xvfb.ready()) << xvfb.error();
    GameFolder folder;
    folder.CopyFromRepo("content/shaders");
    folder.Write("content_src/scripts/source/main.cpp", kScript);
    folder.CopyTree("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "content_src/fonts/DejaVuSans.ttf");
    ASSERT_TRUE(WriteSolidFrame(folder, "e2e/block0001.png", 24, 24, kSpriteColour));

    GameRun game(folder, xvfb);
    ASSERT_TRUE(game.process().WaitForOutput("script: drawn\n", 60s)) << game.Output();
    const unsigned long window = game.FindWindow();
    ASSERT_NE(window, 0ul) << game.Output();
    const std::filesystem::path shot = folder.root() / "shot.png";
    ASSERT_TRUE(game.CaptureWindow(window, shot)) << game.Output();
    game.Stop();
    EXPECT_TRUE(std::filesystem::exists(folder.root() / "content/sprites/e2e_text")) << game.Output();
    EXPECT_TRUE(std::filesystem::exists(folder.root() / "content/sprites/fonts")) << game.Output();
    EXPECT_NE(game.Output().find("script: text "), std::string::npos) << game.Output();
    EXPECT_EQ(game.Output().find("doesn't exist"), std::string::npos) << game.Output();

    CapturedPicture picture;
    ASSERT_TRUE(ReadCapture(shot, picture));
    Box sprite, text;
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x)
        {
            const uint32_t c = picture.At(x, y) | 0xFF000000u;
            if (c == kSpriteColour)
                sprite.Add(x, y);
            else if (IsText(c))
                text.Add(x, y);
        }
    const uint32_t cx = picture.width / 2;
    const uint32_t cy = picture.height / 2;
    // The 24-pixel block, whole and square, left of the centre; its size gives the window's scale.
    const uint32_t side = sprite.right - sprite.left;
    ASSERT_GE(side, 24u) << game.Output();
    const double scale = side / 24.0;
    EXPECT_NEAR(double(sprite.bottom - sprite.top), double(side), 1.0);
    EXPECT_GE(sprite.count, (side - 2) * (side - 2));
    EXPECT_LT(sprite.right, cx - uint32_t(150 * scale));
    // "Hello" at 40 pixels: a band of glyph pixels right of the centre, wider than tall, standing on its
    // baseline one first-line height below the anchor 20 pixels above the centre.
    EXPECT_GT(text.count, 300u) << game.Output();
    EXPECT_GE(text.left, cx + uint32_t(40 * scale));
    EXPECT_GT(text.right - text.left, uint32_t(70 * scale));
    EXPECT_LT(text.bottom - text.top, uint32_t(45 * scale));
    EXPECT_GT(text.right - text.left, text.bottom - text.top);
    EXPECT_LT(text.top, cy);
    EXPECT_GT(text.bottom, cy);
    EXPECT_LT(text.bottom, cy + uint32_t(30 * scale));
}
