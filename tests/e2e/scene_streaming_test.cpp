#include "tests/e2e/script_game.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
// A level that does not exist starts empty. The script lays a floor, walks the camera away far enough
// that the floor's segments are written back, walks back, and reports what it finds; the scene is still
// held when the game ends.
constexpr const char* kSceneScript = R"(qo_scene@ level;
int frame = 0;

string tiles()
{
    string r;
    for (int x = -2; x <= 2; x++)
    {
        tile_info t = level.get_tile(x, 3, 19);
        r += t.is_solid() ? "" + t.sprite_tile : ".";
    }
    return r;
}

void initialise()
{
    @level = qo_scene(21, 25, "no_such_level");
    camera c = level.camera;
    print("scene: camera " + c.x + " " + c.y + " " + c.zoom + " " + c.rotation + "\n");
    level.update();
    for (int x = -2; x <= 2; x++)
        level.set_tile(x, 3, 19, true, 0, 1, uint8(x + 5), 0);
    level.set_segment_level_uid(-1, 0, 7);
    print("scene: before " + tiles() + "\n");
}

void main()
{
    frame++;
    camera c = level.camera;
    if (frame <= 5)
        c.x = frame * 768 * 8;
    else if (frame <= 10)
        c.x = (10 - frame) * 768 * 8;
    level.set_camera(c);
    level.update();
    level.process_pending();
    if (frame == 5)
        print("scene: away " + tiles() + "\n");
    if (frame == 11)
    {
        print("scene: back " + tiles() + " uid " + level.get_segment_level_uid(-1, 0) + "\n");
        exit_game();
    }
}

void draw()
{
}
)";
} // namespace

TEST(SceneStreaming, TilesSurviveTheCameraLeavingAndComingBack)
{
    ScriptGame game(kSceneScript);
    ExpectLines(game.Run(), {
                                "scene: camera 0 0 1 0\n",
                                "scene: before 34567\n",
                                "scene: away .....\n",
                                "scene: back 34567 uid 7\n",
                            });
    // A level scene makes sure the game's level folder is there to save into.
    EXPECT_TRUE(std::filesystem::is_directory(game.folder().root() / "content" / "levels2"));
}
