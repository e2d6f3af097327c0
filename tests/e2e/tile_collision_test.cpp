/*
 * Runs a script that lays floor, wall and slope tiles in an empty scene and prints its collision
 * queries, then checks those printed results.
 */
#include "tests/e2e/script_game.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A box falls a little each frame onto a floor laid by the script, then is pushed against a wall; a ray
// is cast down onto a 45 degree slope.
constexpr const char* kCollisionScript = R"(qo_scene@ level;
float top = 0;
int frame = 0;

string describe(tile_collision c)
{
    return (c.is_solid ? "solid" : "empty") + " " + c.outside_x + " " + c.outside_y + " " + c.type + " " + c.angle;
}

void initialise()
{
    @level = qo_scene(21, 25, "no_such_level");
    level.update();
    for (int x = -3; x <= 3; x++)
        level.set_tile(x, 4, 19, true, 0, 1, 1, 0);
    level.set_tile(3, 3, 19, true, 0, 1, 1, 0);
    level.set_tile(-3, 3, 19, true, 17, 1, 1, 0);
}

void main()
{
    frame++;
    top += 20;
    tile_collision ground = level.collision_ground(0, top, 20, top + 40);
    if (!ground.is_solid)
        return;
    top = ground.outside_y - 40;
    print("collision: landed at " + top + " on frame " + frame + ", " + describe(ground) + "\n");
    print("collision: wall " + describe(level.collision_right(100, 150, 150, 190)) + "\n");
    print("collision: nothing " + describe(level.collision_left(-40, 0, -10, 40)) + "\n");
    tile_collision ray = level.ray_cast_tiles(-120, 0, -120, 300);
    print("collision: ray " + ray.x + " " + ray.y + " " + describe(ray) + "\n");
    exit_game();
}

void draw()
{
}
)";
} // namespace

// The landing line comes from the box falling 20 units per frame with a height of 40. On frame 7,
// top is 140 and its bottom is 180, which is still above the floor. On frame 8, top is 160 and its
// bottom is 200, which meets the floor's outside_y of 192, so top becomes 192 - 40 = 152.
TEST(TileCollision, AScriptLandsABoxPushesItAndCastsARay)
{
    ScriptGame game(kCollisionScript);
    // Only the presence of each line is checked, not their order.
    ExpectLines(game.Run(), {
                                "collision: landed at 152 on frame 8, solid 0 192 0 0\n",
                                "collision: wall solid 144 0 -90 -90\n",
                                "collision: nothing empty -40 0 0 0\n",
                                "collision: ray -3 3 solid -120 168 45 45\n",
                            });
}
