// A level drawn by the engine: tile bodies, edge strips, end caps, a box for a tile whose sprite is
// missing and a prop show in the game window where they lie.

#include "graphics/image.h"
#include "graphics/png.h"
#include "tests/e2e/sprite_frames.h"
#include "tests/support/captured_picture.h"
#include "tests/support/game_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace std::chrono_literals;

namespace
{
constexpr uint32_t kBody = 0xFF30C040;
constexpr uint32_t kTopStrip = 0xFFE04030;
constexpr uint32_t kBottomStrip = 0xFF3040E0;
constexpr uint32_t kSideStrip = 0xFFE0E020;
constexpr uint32_t kCap = 0xFFE020E0;
constexpr uint32_t kLamp = 0xFFF09020;

// A tile sheet of 6 x 5 cells of 96 pixels as the sprite builder cuts it: bodies inside, top and bottom
// strips along the first and last rows, the left column with its two caps. Each strip's picture is a
// 16-pixel band just outside the tile's side; the caps a 16-pixel square beside the side's end.
void TileSheet(qoImage& sheet)
{
    sheet.Create(576, 480);
    auto fill = [&](uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t colour)
    {
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x)
                sheet.SetPixel(x, y, colour);
    };
    fill(0, 0, 576, 480, 0x00000000);
    fill(96, 96, 576, 384, kBody);
    for (uint32_t column = 1; column < 6; ++column)
    {
        fill(column * 96, 32, column * 96 + 96, 48, kTopStrip);                // above the line at row 48
        fill(column * 96, 384 + 48, column * 96 + 96, 384 + 64, kBottomStrip); // below it
    }
    for (uint32_t row = 1; row < 4; ++row)
        fill(32, row * 96, 48, row * 96 + 96, kSideStrip); // left of the line at column 48
    fill(32, 80, 48, 96, kCap);                            // before the first end: the cell's bottom
    fill(32, 384, 48, 384 + 16, kCap);                     // after the second end: the cell's top
}

// On a black background, four tiles of a floor from x = -2 to 1 on row 0, apart one whose sprite tile 9 has
// no sprite, and a lamp prop of 16 x 16 pixels centred on world (100, -100).
constexpr const char* kScript = R"(
qo_scene@ level;
qo_render_scene@ view;
int frame = 0;

void initialise()
{
    create_sprite_buffer("tiles", 1020, 1020, 0);
    qo_sprite_builder@ builder = qo_sprite_builder("e2e");
    builder.set_path("e2e/");
    builder.add_tile(1);
    builder.add(8, 8, "lamp_1");
    builder.build();
    build_virtual_texture_space();
    @level = qo_scene(21, 25, "drawn_level");
    @view = level.get_render_scene();
    add_scene_to_renderer(view);
    level.set_tileset_index("e2e", 1);
    level.set_sprite_buffer("tiles");
    level.set_sprite_buffer_props("tiles");
    level.set_prop_set_index("e2e", 1);
    level.set_prop_group_index("lamp", 2);
    level.update();
    for (int x = -2; x <= 1; x++)
        level.set_tile(x, 0, 19, true, 0, 1, 1, 0);
    level.set_tile(5, 0, 19, true, 0, 1, 9, 0);
    qo_prop@ lamp = qo_prop();
    lamp.prop_set = 1;
    lamp.prop_group = 2;
    lamp.prop_index = 1;
    lamp.layer_group = 19;
    lamp.layer_sub = 12;
    lamp.x = 100;
    lamp.y = -100;
    level.add_prop(lamp);
}

void main()
{
    frame++;
    level.update();
    level.process_pending();
    if (frame == 20)
        print("script: drawn\n");
}

void draw()
{
    // The view is not cleared between frames: a black background keeps translucent boxes from piling up.
    view.draw_rectangle(0, 0, -2000, -2000, 2000, 2000, 0, 0xFF000000);
    level.draw_tiles(19, 19, true);
    level.draw_props(0);
}
)";

bool Near(CapturedRgb got, uint32_t want, int tolerance = 8)
{
    return std::abs(got.r - int((want >> 16) & 0xFF)) <= tolerance &&
           std::abs(got.g - int((want >> 8) & 0xFF)) <= tolerance &&
           std::abs(got.b - int(want & 0xFF)) <= tolerance;
}
} // namespace

TEST(LevelDrawing, TilesEdgesCapsMissingBoxesAndAPropShowWhereTheyLie)
{
    Xvfb xvfb("1200x675x24");
    ASSERT_TRUE(xvfb.ready()) << xvfb.error();
    GameFolder folder;
    folder.CopyFromRepo("content/shaders");
    folder.Write("content_src/scripts/source/main.cpp", kScript);
    std::filesystem::create_directories(folder.root() / "content_src/sprites/e2e/tiles");
    ASSERT_TRUE(WriteSolidFrame(folder, "e2e/lamp_10001.png", 16, 16, kLamp));
    qoImage sheet;
    TileSheet(sheet);
    ASSERT_EQ(write_png_file(sheet, (folder.root() / "content_src/sprites/e2e/tiles/tile10001.png").string()),
              1);

    GameRun game(folder, xvfb, {"XDG_DATA_HOME=" + (folder.root() / "data").string()});
    ASSERT_TRUE(game.process().WaitForOutput("script: drawn\n", 60s)) << game.Output();
    const unsigned long window = game.FindWindow();
    ASSERT_NE(window, 0ul) << game.Output();
    const std::filesystem::path shot = folder.root() / "shot.png";
    ASSERT_TRUE(game.CaptureWindow(window, shot)) << game.Output();
    game.Stop();

    CapturedPicture picture;
    ASSERT_TRUE(ReadCapture(shot, picture));
    // The floor's bodies: one green box of 4 x 1 tiles.
    int left = int(picture.width), top = int(picture.height), right = -1, bottom = -1;
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x)
            if (Near(picture.RgbAt(x, y), kBody))
            {
                left = std::min(left, int(x));
                top = std::min(top, int(y));
                right = std::max(right, int(x));
                bottom = std::max(bottom, int(y));
            }
    ASSERT_GE(right, 0) << "no tile body in the window\n" << game.Output();
    EXPECT_NEAR(right - left + 1, 192, 2);
    EXPECT_NEAR(bottom - top + 1, 48, 2);
    // World (0, 0), the top edge of tile (0, 0), is the view's centre.
    EXPECT_NEAR(left + 96, int(picture.width) / 2, 2);

    struct Probe
    {
        const char* what;
        int x, y;
        uint32_t colour;
    };
    const Probe probes[] = {
        {"top strip", left + 24, top - 8, kTopStrip},
        {"top strip of the last tile", right - 24, top - 8, kTopStrip},
        {"bottom strip", left + 100, bottom + 8, kBottomStrip},
        {"left strip", left - 8, top + 24, kSideStrip},
        {"right strip", right + 8, top + 24, kSideStrip},
        {"cap before the top-left corner", left - 8, top - 8, kCap},
        {"cap past the bottom-right corner", right + 8, bottom + 8, kCap},
        {"nothing above the floor", left + 24, top - 40, 0xFF000000},
        // The floor's left edge is world x = -96 and its top world y = 0.
        {"the lamp prop", left + 96 + 100, top - 100, kLamp},
        {"nothing beside the lamp", left + 96 + 100 + 16, top - 100, 0xFF000000},
    };
    for (const Probe& probe : probes)
    {
        const CapturedRgb got = picture.RgbAt(uint32_t(probe.x), uint32_t(probe.y));
        EXPECT_TRUE(Near(got, probe.colour)) << probe.what << " at " << probe.x << ", " << probe.y << ": "
                                             << got.r << " " << got.g << " " << got.b;
    }
    // The tile without a sprite is a translucent white box over the black background.
    const CapturedRgb missing = picture.RgbAt(uint32_t(left + 7 * 48 + 24), uint32_t(top + 24));
    EXPECT_NEAR(missing.r, 0x55, 12);
    EXPECT_NEAR(missing.g, 0x55, 12);
    EXPECT_NEAR(missing.b, 0x55, 12);
}
