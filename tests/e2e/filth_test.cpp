#include "tests/e2e/script_game.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A floor with a wall at its right end; kind 1 (leaves) is set on one tile and kind 2 (trash) on the sides of
// the next (only its open bottom takes them), then trash is thrown down from above, which does not replace
// the leaves. A particle engine shows the leaves, whose emitter kind it knows.
constexpr const char* kFilthScript = R"(qo_scene@ level;
qo_particle_engine@ particles;

string sides(int x, int y)
{
    tile_filth f = level.get_tile_filth(x, y);
    return f.top + "" + f.bottom + f.left + f.right;
}

void initialise()
{
    @level = qo_scene(21, 25, "no_such_level");
    level.update();
    for (int x = -3; x <= 3; x++)
        level.set_tile(x, 4, 19, true, 0, 1, 1, 0);
    level.set_tile(3, 3, 19, true, 0, 1, 1, 0);
    @particles = qo_particle_engine(level.get_render_scene(), null, null, "particles");
    particles.add_global_emitter("leaf_ground");
    level.set_particle_engine(particles);
}

void main()
{
    uint set = level.set_tile_filth(0, 4, false, false, 1, 0, 0, 0);
    print("filth: set " + set + " " + sides(0, 4) + " changes " + level.get_filth_change_count() + " "
          + level.get_filth_change_index(0) + " emitters " + particles.get_emitter_count() + "\n");
    uint covered = level.set_tile_filth(1, 4, 2, false, false, false, true, true, true);
    print("filth: covered sides " + covered + " " + sides(1, 4) + "\n");
    uint thrown = level.project_tile_filth(-24, 60, 96, 48, 2, 180, 300, 40, false, false);
    string tops = "";
    for (int x = -3; x <= 3; x++)
        tops += level.get_tile_filth(x, 4).top;
    print("filth: thrown " + thrown + " tops " + tops + " wall " + sides(3, 3) + " changes " + level.get_filth_change_count() + "\n");
    level.update();
    print("filth: next step changes " + level.get_filth_change_count() + "\n");
    exit_game();
}

void draw()
{
}
)";
} // namespace

TEST(Filth, AScriptSetsAndThrowsFilthAndReadsItBack)
{
    ScriptGame game(kFilthScript);
    ExpectLines(game.Run(), {
                                "filth: set 1 1000 changes 1 1 emitters 1\n",
                                "filth: covered sides 1 0200\n",
                                "filth: thrown 4 tops 2221200 wall 0000 changes 4\n",
                                "filth: next step changes 0\n",
                            });
}
