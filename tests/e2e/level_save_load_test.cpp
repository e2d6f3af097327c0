/*
 * Runs the game twice on one folder and one data home, so the second start sees what the first
 * left behind. The embedded script tells the runs apart by whether load_level_stats finds the
 * level's summary. The first run builds a level, saves it, changes one tile and keeps a save game.
 * The second run loads the level, then the save game, then a level that does not exist, printing
 * the tiles it reads after each load. The test checks the files the first run wrote and each line
 * the second run prints.
 */
#include "tests/support/game_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace std::chrono_literals;

namespace
{
// The first run finds no level (its summary cannot be read), builds one, keeps a save game of a later
// state and saves the level; the second run reads the summary, loads the level, then the save game, and
// reports what it finds each time.
constexpr const char* kLevelScript = R"(class LevelState
{
    persist int coins;
    persist string note;
}
LevelState level_persist;
LevelState temp_level_persist;
qo_scene@ level;

string tiles()
{
    string r;
    for (int x = -2; x <= 2; x++)
    {
        tile_info t = level.get_tile(x * 10, 3, 19);
        r += t.is_solid() ? "" + t.sprite_tile : ".";
    }
    return r;
}

void initialise()
{
    bool known = load_level_stats("made_by_script");
    @level = qo_scene(21, 25, "made_by_script");
    level.update();
    if (!known)
    {
        for (int x = -2; x <= 2; x++)
            level.set_tile(x * 10, 3, 19, true, 0, 1, uint8(x + 5), 0);
        level_persist.coins = 12;
        level_persist.note = "first run";
        level.save_level();
        level.set_tile(0, 3, 19, true, 0, 1, 9, 0);
        level_persist.coins = 13;
        level.save_checkpoint(true, "slot_made");
        print("level: saved " + tiles() + "\n");
        return;
    }
    print("level: summary " + temp_level_persist.coins + " " + temp_level_persist.note + "\n");
    print("level: loaded " + tiles() + " " + level_persist.coins + " " + level_persist.note + "\n");
    level.load_save_game("slot_made");
    level.update();
    print("level: save game " + tiles() + " " + level_persist.coins + "\n");
    level.load_level("no_such_level");
    level.update();
    print("level: missing " + tiles() + "\n");
}

void main()
{
    exit_game();
}

void draw()
{
}
)";
} // namespace

TEST(LevelSaveLoad, ALevelSavedByOneRunIsLoadedByTheNext)
{
    Xvfb xvfb("1280x800x24");
    ASSERT_TRUE(xvfb.ready()) << xvfb.error();
    GameFolder folder;
    folder.CopyFromRepo("content/shaders");
    folder.Write("content_src/scripts/source/main.cpp", kLevelScript);
    // Both runs share this data home, so the save slot the first run writes is where the second
    // run looks for it.
    const std::string data = "XDG_DATA_HOME=" + (folder.root() / "data").string();

    GameRun first(folder, xvfb, {data});
    // The script's main calls exit_game on every frame, so each run ends by itself and Wait
    // collects its output and exit status.
    const ProcessResult saved = first.Wait(60s);
    ASSERT_TRUE(saved.exited) << saved.output;
    EXPECT_EQ(saved.exitCode, 0) << saved.output;
    // Tiles at x = -20 to 20 in steps of 10 get sprite tiles x / 10 + 5, that is 3 to 7. The
    // middle tile is then set to 9 before printing, giving 34967.
    EXPECT_NE(saved.output.find("level: saved 34967\n"), std::string::npos) << saved.output;
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.root() / "content/levels2/made_by_script"));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.root() / "data/Ravelwick/user/save/slot_made"));

    GameRun second(folder, xvfb, {data});
    const ProcessResult loaded = second.Wait(60s);
    ASSERT_TRUE(loaded.exited) << loaded.output;
    EXPECT_EQ(loaded.exitCode, 0) << loaded.output;
    EXPECT_NE(loaded.output.find("level: summary 12 first run\n"), std::string::npos) << loaded.output;
    // The level file holds the tiles as they were before the middle tile became 9, and the 12
    // coins set before save_level.
    EXPECT_NE(loaded.output.find("level: loaded 34567 12 first run\n"), std::string::npos) << loaded.output;
    // The save game was made after the change, so it brings back tile 9 and 13 coins.
    EXPECT_NE(loaded.output.find("level: save game 34967 13\n"), std::string::npos) << loaded.output;
    // After loading a missing level, no probed column holds a solid tile, so each one prints as a
    // dot.
    EXPECT_NE(loaded.output.find("level: missing .....\n"), std::string::npos) << loaded.output;
    EXPECT_EQ(loaded.output.find("ERROR"), std::string::npos) << loaded.output;
}
