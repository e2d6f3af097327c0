// The sample game against the local service program, started as the README starts it: the game registers
// an account of its own once the service answers and shows its panel beside the menu, a finished run goes
// out signed with its replay and comes back in the score list, the level is shared from the menu, a replay
// and a level handed over by "ravelwick://" URLs are played, and without a service the menu says once that
// the game is offline.

#include "online/replay_requests.h"
#include "tests/e2e/sample_game.h"
#include "tests/service/service_client.h"
#include "tests/service/service_process.h"
#include "tests/support/captured_picture.h"
#include "tests/support/game_run.h"
#include "tests/support/loopback_server.h"
#include "world/replay/replay.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using namespace sample_game;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

namespace
{
// A run through the level takes some 25 s of game time; slow sanitizer frames stretch it.
constexpr auto kRunDeadline = 240s;

// The online panel's header colours: teal while the service answers, red when it is offline.
bool Teal(CapturedRgb c)
{
    return c.g > c.r + 60 && c.b > c.r + 50;
}
bool Red(CapturedRgb c)
{
    return c.r > 100 && c.r > c.g + 40 && c.r > c.b + 30;
}

// The menu's orange header.
bool Warm(CapturedRgb c)
{
    return c.r > c.g && c.r > c.b + 60;
}

// The share of a box of a capture, given in fractions of its size, whose pixels pass `test`. The overlay
// spans the whole view, so the menu and the panel sit at the same fractions of any window size.
double Share(const fs::path& shot, double left, double top, double right, double bottom,
             bool (*test)(CapturedRgb))
{
    CapturedPicture picture;
    if (!ReadCapture(shot, picture))
        return -1;
    const auto at = [](uint32_t size, double fraction) { return uint32_t(size * fraction); };
    const uint32_t x0 = at(picture.width, left), x1 = at(picture.width, right);
    const uint32_t y0 = at(picture.height, top), y1 = at(picture.height, bottom);
    const uint32_t area = (x1 - x0) * (y1 - y0);
    return area == 0 ? -1 : double(Count(picture, x0, y0, x1, y1, test)) / area;
}

// The panel's header, right of the menu.
double HeaderShare(const fs::path& shot, bool (*test)(CapturedRgb))
{
    return Share(shot, 0.72, 0.23, 0.95, 0.26, test);
}

// Opens the menu for the `opening`th time and captures the window with it open.
bool CaptureMenu(GameRun& game, const Xvfb& xvfb, size_t opening, const fs::path& shot)
{
    const unsigned long window = game.FindWindow();
    const auto opened = [&] { return Occurrences(game.Output(), "game: menu, player at") >= opening; };
    // Keyboard focus can reach the window a little after it went full screen.
    for (int attempt = 0; attempt < 5 && window != 0 && !opened(); ++attempt)
    {
        Tap(xvfb, "Escape");
        for (auto end = std::chrono::steady_clock::now() + 4s;
             !opened() && std::chrono::steady_clock::now() < end;)
            std::this_thread::sleep_for(20ms);
    }
    if (!opened())
        return false;
    std::this_thread::sleep_for(500ms);
    return game.CaptureWindow(window, shot);
}

// Records a run of 90 steps to the right with a jump every 30 steps, then hands it to the online module.
constexpr const char* kRunScript = R"(#include "persisted.h"
#include "online.h"

qo_render_scene@ overlay;
qo_scene@ level;
bool sent = false;

void record_run( const string &in name )
{
    level.replay_start_recording( 0, name );
    replay_state intents;
    for ( int i = 0; i < 90; i++ )
    {
        intents.x_intent = 1;
        intents.jump_intent = i % 30 == 0 ? 1 : 0;
        level.replay_set_state( intents );
        level.replay_next_frame();
    }
    level.replay_finish_recording();
}

void initialise()
{
    load_saved_state();
    qo_font_builder@ fonts = qo_font_builder();
    fonts.add_font( "DejaVuSans.ttf", "sans", 24 );
    fonts.add_font( "DejaVuSans.ttf", "sans", 36 );
    fonts.build_font();
    @overlay = qo_render_scene( 4, 2 );
    add_scene_to_renderer( overlay );
    online.create( overlay );
    // Saved and read back, so that the scene knows its file's identity as the service does.
    @level = qo_scene( 21, 25, "meadow" );
    level.update();
    for ( int x = -3; x <= 3; x++ )
        level.set_tile( x, 2, 19, true, 0, 1, 1, 0 );
    level.save_level();
    level.load_level( "meadow" );
    online.level_started( level, "meadow" );
    online.run_finished( "meadow", 99999, 1 );
}

void main()
{
    online.step( get_time_delta() );
    if ( !sent && get_user_uid() != 0 )
    {
        record_run( "meadow" );
        online.run_finished( "meadow", 12345, 3 );
        record_run( "nowhere" );
        online.run_finished( "nowhere", 23456, 4 );
        sent = true;
    }
}

void draw()
{
    online.draw();
    online.menu_draw();
}

void play_level( const string &in name, bool downloaded )
{
    print( "game: play level " + name + "\n" );
}

void watch_replay( const string &in level, bool downloaded ) {}
void hold_for_replay_level() {}
void replay_unplayable( const string &in text ) {}
bool save_level_copy( const string &in name ) { return false; }
)";
} // namespace

TEST(SampleGameOnline, ARunThroughTheLevelReachesTheScoreListIsWatchedByLinkAndTheLevelIsShared)
{
    GameFolder folder;
    Prepare(folder);
    ServiceProcess service({"--levels", (folder.root() / "content/levels2").string()});
    ASSERT_TRUE(service.ready()) << service.Output();
    // Another player shared the game's own level under a name of their own.
    const std::string level = TempDir::Read(folder.root() / "content/levels2/thornfield");
    ASSERT_FALSE(level.empty());
    const HttpReply upload =
        PostForm(service.Url("/gi/uploaderBackend.php"),
                 {{"name", "Hillside"}, {"token", "T0ken0f16Letters"}, {"type", "1"}, {"data", level}});
    ASSERT_EQ(upload.body, "0_Hillside-1");

    Xvfb xvfb("1920x1080x24");
    ASSERT_TRUE(xvfb.ready()) << xvfb.error();
    const std::vector<std::string> env = {"XDG_DATA_HOME=" + (folder.root() / "data").string(),
                                          "RAVELWICK_SERVICE_URL=" + service.Url("/")};
    GameRun game(folder, xvfb, env);
    ASSERT_TRUE(game.process().WaitForOutput("game: online: logged in as player-", kStartDeadline))
        << game.Output();
    const std::string player = LastLineAfter(game.Output(), "game: online: registered ");
    EXPECT_THAT(game.Output(), HasSubstr("game: online: logged in as " + player + ", player "));
    ASSERT_TRUE(game.process().WaitForOutput("game: online: scores of thornfield: No runs yet\n", 30s))
        << game.Output();
    ASSERT_TRUE(game.process().WaitForOutput("game: running", 30s)) << game.Output();
    const fs::path shot = folder.root() / "menu.png";
    ASSERT_TRUE(CaptureMenu(game, xvfb, 1, shot)) << game.Output();
    EXPECT_GT(HeaderShare(shot, Teal), 0.6);
    ASSERT_TRUE(TapUntil(game, xvfb, "Escape", "0.2", "game: menu closed\n")) << game.Output();

    // The whole level at a run and a hop; the finished run is signed with the level file's identity.
    ASSERT_TRUE(HoldRunAndJump(game, xvfb)) << game.Output();
    ASSERT_TRUE(game.process().WaitForOutput("game: run finished in ", kRunDeadline)) << game.Output();
    ReleaseRunAndJump(xvfb);
    ASSERT_TRUE(game.process().WaitForOutput("game: online: run on thornfield accepted, replay 1\n", 30s))
        << game.Output();
    ASSERT_TRUE(game.process().WaitForOutput("game: online: scores of thornfield: Your best: #1 of 1\n", 30s))
        << game.Output();
    EXPECT_TRUE(game.process().WaitForOutput("game: online: 1. " + player + "   ", 30s)) << game.Output();
    unsigned timeMs = 0, coins = 0;
    const std::string finished = LastLineAfter(game.Output(), "game: run finished in ");
    ASSERT_EQ(std::sscanf(finished.c_str(), "%*u steps, time %u ms, coins %u", &timeMs, &coins), 2)
        << finished;
    const RequestRef scores =
        EngineClient(service.Url("/")).Send("backend1/get_scores.php", {{"level", "thornfield"}});
    const ScoreLists lists = ReadScoreLists(*scores);
    ASSERT_EQ(lists.lists[2].size(), 1u);
    EXPECT_EQ(lists.lists[2][0].time, timeMs);
    EXPECT_EQ(lists.lists[2][0].score1, coins);
    EXPECT_EQ(lists.lists[2][0].user_name, player);

    // After the finished run the menu is on top: its orange header shows, and none of the "Level complete"
    // banner's gold letters, which run out left of the menu, is drawn.
    const fs::path finishedShot = folder.root() / "finished-menu.png";
    ASSERT_TRUE(CaptureMenu(game, xvfb, 2, finishedShot)) << game.Output();
    EXPECT_GT(Share(finishedShot, 0.33, 0.23, 0.40, 0.30, Warm), 0.9);
    EXPECT_LT(Share(finishedShot, 0.26, 0.30, 0.32, 0.35, Gold), 0.01);
    // Shared from the menu: a copy in the user's level sources goes up and shows on the front page.
    for (int item = 1; item <= 5; ++item)
        ASSERT_TRUE(TapUntil(game, xvfb, "Down", "0.2", "game: menu item " + std::to_string(item) + "\n"))
            << game.Output();
    Tap(xvfb, "Return");
    ASSERT_TRUE(game.process().WaitForOutput("game: online: shared thornfield as level 2\n", 60s))
        << game.Output();
    const fs::path user = folder.root() / "data/Ravelwick/user";
    EXPECT_EQ(TempDir::Read(user / "levels/thornfield-2"), TempDir::Read(user / "level_src/thornfield"));
    EXPECT_THAT(GetUrl(service.Url("/")).body, HasSubstr("/2/thornfield/"));

    // The run's replay handed over by link plays to where the run ended, then the game comes back.
    GameRun linked(folder, xvfb, env, {"ravelwick://replay/1"});
    EXPECT_EQ(linked.Wait(30s).exitCode, 0);
    ASSERT_TRUE(game.process().WaitForOutput("game: watching " + player + "'s run on thornfield\n", 30s))
        << game.Output();
    ASSERT_TRUE(game.process().WaitForOutput("game: back to thornfield\n", kRunDeadline)) << game.Output();
    EXPECT_EQ(LastLineAfter(game.Output(), "game: replay finished in "), finished);

    GameRun second(folder, xvfb, env, {"ravelwick://installPlay/1/Hillside"});
    EXPECT_EQ(second.Wait(30s).exitCode, 0);
    ASSERT_TRUE(game.process().WaitForOutput("game: play level Hillside-1 (downloaded)\n", 30s))
        << game.Output();
    EXPECT_EQ(TempDir::Read(folder.root() / "data/Ravelwick/user/levels/Hillside-1"), level);
    ASSERT_TRUE(game.process().WaitForOutput("game: run started on Hillside-1\n", 30s)) << game.Output();
    ASSERT_TRUE(game.process().WaitForOutput("game: online: scores of Hillside-1: No runs yet\n", 30s))
        << game.Output();

    const ProcessResult ended = game.Stop();
    EXPECT_EQ(ended.exitCode, 0) << ended.output;
    EXPECT_THAT(ended.output, HasSubstr("game: online: downloaded level Hillside-1\n"));
    EXPECT_THAT(ended.output, Not(HasSubstr("offline")));
}

TEST(SampleGameOnline, EachProfileRegistersItsOwnAccountAndSendsItsRunsUnderIt)
{
    GameFolder folder;
    folder.CopyFromRepo("content/shaders");
    for (const char* script : {"online.h", "score_board.h", "persisted.h"})
        folder.CopyFromRepo(std::string("content_src/scripts/source/") + script);
    folder.Write("content_src/scripts/source/main.cpp", kRunScript);
    folder.CopyTree("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "content_src/fonts/DejaVuSans.ttf");
    ServiceProcess service({"--levels", (folder.root() / "content/levels2").string()});
    ASSERT_TRUE(service.ready()) << service.Output();

    Xvfb xvfb("1280x720x24");
    ASSERT_TRUE(xvfb.ready()) << xvfb.error();
    // One session of a profile (its own user folder) until both of its runs were answered.
    const auto play = [&](const std::string& profile)
    {
        GameRun game(folder, xvfb,
                     {"XDG_DATA_HOME=" + (folder.root() / profile).string(),
                      "RAVELWICK_SERVICE_URL=" + service.Url("/")});
        EXPECT_TRUE(
            game.process().WaitForOutput("game: online: scores of meadow: Your best: #", kStartDeadline))
            << game.Output();
        EXPECT_TRUE(game.process().WaitForOutput("game: online: run on nowhere not accepted", 30s))
            << game.Output();
        const ProcessResult ended = game.Stop();
        EXPECT_EQ(ended.exitCode, 0) << ended.output;
        return ended.output;
    };
    const std::string first = play("profile-a");
    const std::string name = LastLineAfter(first, "game: online: registered ");
    ASSERT_THAT(name, ::testing::MatchesRegex("player-[a-z]{6}")) << first;
    // A run that ends before the login is not sent at all; one on a level the service has no file of is
    // refused by it.
    EXPECT_THAT(first, HasSubstr("game: online: run on meadow in 99.99 s not sent, not logged in yet\n"));
    EXPECT_THAT(first, HasSubstr("game: online: run on meadow accepted, replay 1\n"));
    EXPECT_THAT(first, HasSubstr("game: online: run on nowhere not accepted: Unknown level.\n"));
    EXPECT_THAT(first, HasSubstr("game: online: 1. " + name + "   12.34 s   3 coins\n"));

    // Another profile gets an account of its own; the first logs in again with the one it keeps.
    const std::string other = LastLineAfter(play("profile-b"), "game: online: registered ");
    ASSERT_THAT(other, ::testing::MatchesRegex("player-[a-z]{6}"));
    EXPECT_NE(other, name);
    const std::string again = play("profile-a");
    EXPECT_THAT(again, HasSubstr("game: online: logging in as " + name + "\n"));
    EXPECT_THAT(again, HasSubstr("game: online: logged in as " + name + ", player "));
    EXPECT_THAT(again, Not(HasSubstr("registering")));
    EXPECT_THAT(again, Not(HasSubstr("guest")));

    // What the service keeps, read by the engine's own parsers.
    EngineClient client(service.Url("/"));
    const RequestRef scores = client.Send("backend1/get_scores.php", {{"level", "meadow"}});
    const ScoreLists lists = ReadScoreLists(*scores);
    ASSERT_EQ(lists.parsed, 1u);
    ASSERT_EQ(lists.lists[2].size(), 2u);
    EXPECT_THAT((std::vector<std::string>{lists.lists[2][0].user_name, lists.lists[2][1].user_name}),
                ::testing::UnorderedElementsAre(name, other));
    const http_score& best = lists.lists[2][0];
    EXPECT_EQ(best.time, 12345u);
    EXPECT_EQ(best.score1, 3u);
    EXPECT_EQ(best.replay_uid, 1u);

    const RequestRef download = client.Send("backend1/get_replay.php", {{"replay", "1"}});
    Replay replay;
    ASSERT_EQ(LoadReplayFromRequest(replay, *download), 1u);
    EXPECT_EQ(replay.GetLevelName(), "meadow");
    EXPECT_EQ(replay.GetUserName(), name);
    // The 90 recorded steps and the one that ends the recording, played back as the script ran them.
    EXPECT_EQ(replay.GetRecordedFrames(), 91u);
    replay.StartPlayback();
    std::vector<int> jumps;
    int running = 0;
    for (int step = 0; step < 90; ++step, replay.StepInputChannels())
    {
        running += replay.GetState().x_intent == 1 ? 1 : 0;
        if (replay.GetState().jump_intent == 1)
            jumps.push_back(step);
    }
    EXPECT_EQ(running, 90);
    EXPECT_THAT(jumps, ElementsAre(0, 30, 60));
}

TEST(SampleGameOnline, WithoutTheServiceItSaysOnceInItsMenuThatItIsOffline)
{
    // Nothing listens at the service's address, or a web server that is not the service answers there (with
    // 404 to every path).
    const ClosedPort closed;
    LoopbackServer stranger;
    ASSERT_TRUE(stranger.ready());
    struct Case
    {
        const char* what;
        std::string url;
        size_t failedTransfers;
    };
    const Case cases[] = {{"nothing listening", closed.Url(), 1}, {"another web server", stranger.Url(), 0}};

    GameFolder folder;
    Prepare(folder);
    Xvfb xvfb("1920x1080x24");
    ASSERT_TRUE(xvfb.ready()) << xvfb.error();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameRun game(
            folder, xvfb,
            {"XDG_DATA_HOME=" + (folder.root() / "data").string(), "RAVELWICK_SERVICE_URL=" + c.url});
        ASSERT_TRUE(game.process().WaitForOutput("game: online: offline", kStartDeadline)) << game.Output();
        ASSERT_TRUE(game.process().WaitForOutput("game: running", 30s)) << game.Output();
        const fs::path shot = folder.root() / "menu.png";
        ASSERT_TRUE(CaptureMenu(game, xvfb, 1, shot)) << game.Output();
        EXPECT_GT(HeaderShare(shot, Red), 0.6);
        // Past the engine's login retry time, with the menu closed and opened again, nothing more is said.
        Tap(xvfb, "Escape");
        std::this_thread::sleep_for(6s);
        ASSERT_TRUE(CaptureMenu(game, xvfb, 2, shot)) << game.Output();
        EXPECT_GT(HeaderShare(shot, Red), 0.6);

        const ProcessResult ended = game.Stop();
        EXPECT_EQ(ended.exitCode, 0) << ended.output;
        EXPECT_EQ(Occurrences(ended.output, "game: online: offline, the online service is not reachable\n"),
                  1u)
            << ended.output;
        // One request and no login left retrying.
        EXPECT_EQ(Occurrences(ended.output, "HTTP request to "), c.failedTransfers) << ended.output;
        EXPECT_THAT(ended.output, Not(HasSubstr("logging in")));
        EXPECT_THAT(ended.output, Not(HasSubstr("LOGGED IN")));
    }
    EXPECT_EQ(stranger.Received().size(), 1u);
}
