// Runs through the game's level "thornfield" end to end: the real executable on a copy of the game's
// content, the player held running and hopping through xdotool, looked at in captures along the way, the
// run watched again from its replay, and the game ended in mid-run by its window and by SIGTERM.

#include "tests/e2e/sample_game.h"
#include "tests/support/captured_picture.h"
#include "tests/support/game_run.h"
#include "tests/support/x_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace sample_game;
namespace fs = std::filesystem;

namespace
{
// A run through the level takes some 25 s of game time; slow sanitizer frames stretch it.
constexpr auto kRunDeadline = 240s;

std::string Bytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

fs::path RepoGameFile(const std::string& relative)
{
    return fs::path(RAVELWICK_SOURCE_DIR) / "game" / relative;
}

struct Shot
{
    std::string what;
    CapturedPicture picture;
};

Shot Capture(GameRun& game, unsigned long window, const fs::path& folder, const std::string& what)
{
    Shot shot{what, {}};
    const fs::path file = folder / (what + ".png");
    EXPECT_TRUE(game.CaptureWindow(window, file)) << what;
    EXPECT_TRUE(ReadCapture(file, shot.picture)) << what;
    return shot;
}

// The player in the view (left or right of its middle near the level's ends, where the view stops), with
// the level's ground below it, and the HUD.
void ExpectPlayerInTheLevel(const Shot& shot)
{
    SCOPED_TRACE(shot.what);
    const CapturedPicture& p = shot.picture;
    ASSERT_EQ(p.width, 1920u);
    EXPECT_GT(Count(p, 300, 200, 1700, 900, Cloak), 300u);
    EXPECT_GT(Count(p, 0, 540, 1920, 1080, Grass) + Count(p, 0, 540, 1920, 1080, Earth), 20000u);
    EXPECT_GT(Count(p, 40, 20, 300, 75, Gold), 150u);
}

// Lowest row of the player's cloak.
int FeetRow(const Shot& shot)
{
    return RowsOf(shot.picture, 300, 200, 1700, 900, Cloak).second;
}
} // namespace

TEST(LevelRun, ARunReachesTheCheckpointAndTheEndAndItsReplayEndsWhereTheRunDid)
{
    Xvfb xvfb("1920x1080x24");
    ASSERT_TRUE(xvfb.ready()) << xvfb.error();
    GameFolder folder;
    Prepare(folder);
    // Without the level and the particle data the game builds them again at its start.
    const char* built[] = {"content/levels2/thornfield", "content/data/particle_info",
                           "content/data/emitter_info", "content/data/wind_data"};
    for (const char* file : built)
        fs::remove(folder.root() / file);

    GameRun game(folder, xvfb, {"XDG_DATA_HOME=" + (folder.root() / "data").string()});
    ASSERT_TRUE(game.process().WaitForOutput("game: running", kStartDeadline)) << game.Output();
    EXPECT_NE(game.Output().find("game: level thornfield built, "), std::string::npos) << game.Output();
    EXPECT_NE(game.Output().find(" bytes, saved again after loading: same\n"), std::string::npos)
        << game.Output();
    for (const char* file : built)
    {
        const std::string rebuilt = Bytes(folder.root() / file);
        EXPECT_FALSE(rebuilt.empty()) << file;
        EXPECT_TRUE(rebuilt == Bytes(RepoGameFile(file))) << file << " differs from the repository's";
    }

    const unsigned long window = game.FindWindow();
    ASSERT_NE(window, 0ul) << game.Output();
    ASSERT_TRUE(WaitForWidth(xvfb, window, 1920)) << game.Output();
    std::this_thread::sleep_for(500ms);
    const Shot standing = Capture(game, window, folder.root(), "standing");
    ExpectPlayerInTheLevel(standing);
    const int standingFeet = FeetRow(standing);

    ASSERT_TRUE(HoldRunAndJump(game, xvfb)) << game.Output();
    std::vector<Shot> shots;
    for (const char* coin : {"game: coin 1,", "game: coin 3,", "game: coin 5,"})
    {
        EXPECT_TRUE(game.process().WaitForOutput(coin, kRunDeadline)) << coin << "\n" << game.Output();
        for (const char* take : {" a", " b"})
            shots.push_back(
                Capture(game, window, folder.root(), std::string("running to ") + (coin + 6) + take));
    }
    EXPECT_TRUE(game.process().WaitForOutput("game: checkpoint at ", kRunDeadline)) << game.Output();
    shots.push_back(Capture(game, window, folder.root(), "past the checkpoint"));
    ASSERT_TRUE(game.process().WaitForOutput("game: run finished in ", kRunDeadline)) << game.Output();
    ReleaseRunAndJump(xvfb);
    std::this_thread::sleep_for(500ms);
    const Shot finished = Capture(game, window, folder.root(), "finished");

    // Hopping: the player is seen in the level all along, rising and falling on the screen from shot to
    // shot (the camera follows it only slowly up and down).
    int highest = standingFeet, lowest = standingFeet;
    for (const Shot& shot : shots)
    {
        ExpectPlayerInTheLevel(shot);
        highest = std::min(highest, FeetRow(shot));
        lowest = std::max(lowest, FeetRow(shot));
    }
    EXPECT_GT(lowest - highest, 30) << "feet between rows " << highest << " and " << lowest;
    // The banner of the finished run.
    EXPECT_GT(Count(finished.picture, 260, 290, 1660, 450, Gold), 2000u);

    const std::string output = game.Output();
    // The muddy stretch, columns 68 to 78, is cleaned where the player runs over it (the cleaning reaches
    // about a tile around the feet).
    int cleanedAt = 0;
    ASSERT_EQ(std::sscanf(LastLineAfter(output, "game: mud cleaned at ").c_str(), "%d", &cleanedAt), 1)
        << output;
    EXPECT_GE(cleanedAt, 67 * 48);
    EXPECT_LE(cleanedAt, 80 * 48);
    const std::string run = LastLineAfter(output, "game: run finished in ");
    unsigned steps = 0, timeMs = 0, coins = 0;
    int x = 0, y = 0;
    ASSERT_EQ(
        std::sscanf(run.c_str(), "%u steps, time %u ms, coins %u, at %d %d", &steps, &timeMs, &coins, &x, &y),
        5)
        << run;
    // The time counts from the first move, made a while after the level appeared.
    EXPECT_GT(timeMs, 0u);
    EXPECT_LT(timeMs, steps * 1000 / 60);
    EXPECT_GE(coins, 5u);
    EXPECT_GE(x, 108 * 48);

    // The menu's "Watch last run" plays the replay back to the same end.
    ASSERT_TRUE(TapUntil(game, xvfb, "Escape", "0.2", "game: menu, player at")) << game.Output();
    for (const char* item :
         {"game: menu item 1\n", "game: menu item 2\n", "game: menu item 3\n", "game: menu item 4\n"})
        ASSERT_TRUE(TapUntil(game, xvfb, "Down", "0.2", item)) << game.Output();
    Tap(xvfb, "Return");
    ASSERT_TRUE(game.process().WaitForOutput("game: watching the last run\n", 20s)) << game.Output();
    ASSERT_TRUE(game.process().WaitForOutput("game: replay finished in ", kRunDeadline)) << game.Output();
    const std::string replay = LastLineAfter(game.Output(), "game: replay finished in ");
    char expected[128];
    std::snprintf(expected, sizeof expected, "%u steps, time %u ms, coins %u, at %d %d", steps, timeMs, coins,
                  x, y);
    EXPECT_EQ(replay, expected);

    game.Stop();
    EXPECT_EQ(game.Output().find("ERROR"), std::string::npos) << game.Output();
}

TEST(LevelRun, ProgressShownOnScreenSurvivesAClosedWindowAndSigterm)
{
    Xvfb xvfb("1920x1080x24");
    ASSERT_TRUE(xvfb.ready()) << xvfb.error();
    GameFolder folder;
    Prepare(folder);
    const std::vector<std::string> env = {"XDG_DATA_HOME=" + (folder.root() / "data").string()};

    // Up to the checkpoint and a little beyond, then the window is closed as a window manager closes it.
    std::string place, coinsShown;
    {
        GameRun game(folder, xvfb, env);
        ASSERT_TRUE(game.process().WaitForOutput("game: running", kStartDeadline)) << game.Output();
        const unsigned long window = game.FindWindow();
        ASSERT_NE(window, 0ul) << game.Output();
        ASSERT_TRUE(WaitForWidth(xvfb, window, 1920)) << game.Output();
        ASSERT_TRUE(HoldRunAndJump(game, xvfb)) << game.Output();
        ASSERT_TRUE(game.process().WaitForOutput("game: checkpoint at ", kRunDeadline)) << game.Output();
        ReleaseRunAndJump(xvfb);
        std::this_thread::sleep_for(500ms);
        const std::string output = game.Output();
        ASSERT_EQ(output.find("game: run finished"), std::string::npos) << output;
        // The last save: the checkpoint, or a coin taken after it.
        const size_t checkpoint = output.rfind("game: checkpoint at ");
        const size_t coin = output.rfind("game: coin ");
        ASSERT_NE(coin, std::string::npos) << output;
        place = coin != std::string::npos && coin > checkpoint
                    ? LastLineAfter(output, ", saving at ")
                    : LastLineAfter(output, "game: checkpoint at ");
        coinsShown = LastLineAfter(output, "game: coin ");
        ASSERT_TRUE(SendCloseRequest(xvfb, window));
        const ProcessResult end = game.Wait(30s);
        ASSERT_TRUE(end.exited) << end.output;
        EXPECT_EQ(end.exitCode, 0) << end.output;
    }
    unsigned total = 0, runCoins = 0;
    ASSERT_EQ(std::sscanf(coinsShown.c_str(), "%u, run coins %u", &total, &runCoins), 2) << coinsShown;

    // The next start goes on from there; a setting changed in the menu and the next coin are kept when
    // the game is ended with SIGTERM.
    {
        GameRun game(folder, xvfb, env);
        ASSERT_TRUE(game.process().WaitForOutput("game: running", kStartDeadline)) << game.Output();
        const std::string resumed = "game: resumed thornfield at " + place + ", run coins " +
                                    std::to_string(runCoins) + ", coins total " + std::to_string(total) +
                                    "\n";
        EXPECT_NE(game.Output().find(resumed), std::string::npos) << resumed << game.Output();
        const unsigned long window = game.FindWindow();
        ASSERT_NE(window, 0ul) << game.Output();
        ASSERT_TRUE(WaitForWidth(xvfb, window, 1920)) << game.Output();
        ASSERT_TRUE(TapUntil(game, xvfb, "Escape", "0.2", "game: menu, player at")) << game.Output();
        ASSERT_TRUE(TapUntil(game, xvfb, "Down", "0.2", "game: menu item 1\n")) << game.Output();
        ASSERT_TRUE(TapUntil(game, xvfb, "Left", "0.2", "game: music 60%, sounds 80%\n")) << game.Output();
        ASSERT_TRUE(TapUntil(game, xvfb, "Escape", "0.2", "game: menu closed\n")) << game.Output();
        ASSERT_TRUE(HoldRunAndJump(game, xvfb)) << game.Output();
        const std::string next =
            "game: coin " + std::to_string(total + 1) + ", run coins " + std::to_string(runCoins + 1) + ",";
        ASSERT_TRUE(game.process().WaitForOutput(next, kRunDeadline)) << next << "\n" << game.Output();
        ReleaseRunAndJump(xvfb);
        const ProcessResult end = game.Stop();
        ASSERT_TRUE(end.exited) << end.output;
        EXPECT_EQ(end.exitCode, 0) << end.output;
    }

    GameRun game(folder, xvfb, env);
    ASSERT_TRUE(game.process().WaitForOutput("game: running", kStartDeadline)) << game.Output();
    EXPECT_NE(game.Output().find("game: run 3, music 60%, sounds 80%\n"), std::string::npos) << game.Output();
    EXPECT_NE(game.Output().find(", run coins " + std::to_string(runCoins + 1) + ", coins total " +
                                 std::to_string(total + 1) + "\n"),
              std::string::npos)
        << game.Output();
    game.Stop();
}
