// A sprite built from a PNG frame and drawn by a script shows its exact texels in the game window.

#include "core/memory_pool.h"
#include "graphics/image.h"
#include "graphics/png.h"
#include "tests/support/captured_picture.h"
#include "tests/support/game_run.h"

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;

namespace
{
constexpr uint32_t kSide = 16;

// Opaque, never black (the window's background), and no two texels alike.
uint32_t FrameTexel(uint32_t x, uint32_t y)
{
    return 0xFF000000u | (40 + x * 10) << 16 | (40 + y * 10) << 8 | (200 - x * 5 - y * 3);
}

// The view is 1200 x 675: its centre, world (0, 0), lies half a pixel below a row's centre, so the sprite
// is drawn half a unit up for its texels to meet pixel centres.
constexpr const char* kScript = R"(
qo_render_scene@ scene;
qo_entity_sprites sprites;
int frame = 0;

void initialise()
{
    create_sprite_buffer("sprites", 1020, 1020, 0);
    qo_sprite_builder@ builder = qo_sprite_builder("e2e");
    builder.set_path("e2e/");
    builder.add(0, 0, "block");
    builder.build();
    build_virtual_texture_space();
    @scene = qo_render_scene(1, 1);
    add_scene_to_renderer(scene);
    sprites.cache("e2e");
    sprites.add_sprite_set("e2e", 0);
    sprites.set_buffer("sprites");
}

void main()
{
    frame++;
    if (frame == 20)
        print("script: drawn\n");
}

void draw()
{
    sprites.draw(scene, 0, 0, "block", 0, 0, -100, -50.5f, 0, 1, 1, 0xFFFFFFFF);
}
)";
} // namespace

TEST(SpriteDraw, ScriptSpriteAppearsWithItsExactTexels)
{
    // Full screen on a 16:9 screen of the view's size: the window shows the view without letterbox bars.
    Xvfb xvfb("1200x675x24");
    ASSERT_TRUE(xvfb.ready()) << xvfb.error();
    GameFolder folder;
    folder.CopyFromRepo("content/shaders");
    folder.Write("content_src/scripts/source/main.cpp", kScript);
    {
        qoImage frame;
        ASSERT_TRUE(frame.Create(kSide, kSide));
        for (uint32_t y = 0; y < kSide; ++y)
            for (uint32_t x = 0; x < kSide; ++x)
                frame.SetPixel(x, y, FrameTexel(x, y));
        std::filesystem::create_directories(folder.root() / "content_src/sprites/e2e");
        ASSERT_EQ(write_png_file(frame, (folder.root() / "content_src/sprites/e2e/block0001.png").string()),
                  1);
    }

    GameRun game(folder, xvfb);
    ASSERT_TRUE(game.process().WaitForOutput("script: drawn\n", 60s)) << game.Output();
    const unsigned long window = game.FindWindow();
    ASSERT_NE(window, 0ul) << game.Output();
    const std::filesystem::path shot = folder.root() / "shot.png";
    ASSERT_TRUE(game.CaptureWindow(window, shot)) << game.Output();
    game.Stop();
    EXPECT_TRUE(std::filesystem::exists(folder.root() / "content/sprites/e2e")) << game.Output();

    CapturedPicture picture;
    ASSERT_TRUE(ReadCapture(shot, picture));
    // Find the frame's first texel (its colour is unique), then every texel must sit where it belongs.
    int foundX = -1, foundY = -1;
    for (uint32_t y = 0; y + kSide <= picture.height && foundX < 0; ++y)
        for (uint32_t x = 0; x + kSide <= picture.width; ++x)
            if ((picture.At(x, y) | 0xFF000000u) == FrameTexel(0, 0))
            {
                foundX = int(x);
                foundY = int(y);
                break;
            }
    ASSERT_GE(foundX, 0) << "the sprite's first texel is nowhere in the window\n" << game.Output();
    int wrong = 0;
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x)
            wrong +=
                (picture.At(uint32_t(foundX) + x, uint32_t(foundY) + y) | 0xFF000000u) != FrameTexel(x, y);
    EXPECT_EQ(wrong, 0) << "at " << foundX << ", " << foundY;
    // The sprite's origin is world (-100, -50): left of and above the view's centre.
    EXPECT_LT(foundX, int(picture.width / 2) - 90);
    EXPECT_LT(foundY, int(picture.height / 2) - 40);
}
