/*
 * Runs the game under a virtual X display and checks its top-level window from outside with xprop
 * and xdotool, then checks how the process ends on a signal. Each test starts a display, a game
 * folder and a game run in that order, and waits for the window before anything else; on failure
 * the game's output is printed.
 */
#include "tests/support/game_run.h"
#include "tests/support/x_window.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

using namespace std::chrono_literals;

TEST(GameWindow, OpensTitledClassedAndSizedThenEndsCleanlyOnSigterm)
{
    // The display is made 1920 x 1080 so the full-screen check below has known numbers to compare
    // against.
    Xvfb xvfb("1920x1080x24");
    ASSERT_TRUE(xvfb.ready()) << xvfb.error();
    GameFolder folder;
    folder.CopyFromRepo("content/shaders");
    GameRun game(folder, xvfb);

    // FindWindow gives 0 when no window shows within the timeout, which the assert turns into a
    // failure.
    unsigned long window = game.FindWindow(20s);
    ASSERT_NE(window, 0u) << game.Output();

    ProcessResult wmClass = xvfb.Run({"xprop", "-id", std::to_string(window), "WM_CLASS"});
    EXPECT_NE(wmClass.output.find("\"ZembroEngine\""), std::string::npos) << wmClass.output;
    ProcessResult name = xvfb.Run({"xprop", "-id", std::to_string(window), "WM_NAME"});
    EXPECT_NE(name.output.find("\"Ravelwick\""), std::string::npos) << name.output;

    // Full screen is wanted from the start, so once in front the window covers the display ...
    WindowGeometry full = WaitForWindowSize(xvfb, window, 1920, 1080, 15s);
    EXPECT_EQ(full.width, 1920);
    EXPECT_EQ(full.height, 1080);
    EXPECT_EQ(full.x, 0);
    EXPECT_EQ(full.y, 0);

    // ... and with another window in front it goes back to its own 1200 x 800 client area.
    OtherWindow other(xvfb);
    ASSERT_NE(other.id(), 0u) << other.Output();
    // With --sync, xdotool waits until focus has moved, so the size wait starts after the change.
    xvfb.Run({"xdotool", "windowfocus", "--sync", std::to_string(other.id())});
    WindowGeometry windowed = WaitForWindowSize(xvfb, window, 1200, 800, 15s);
    EXPECT_EQ(windowed.width, 1200);
    EXPECT_EQ(windowed.height, 800);

    // It keeps running on its own.
    std::this_thread::sleep_for(1000ms);
    ASSERT_TRUE(game.process().Running()) << game.Output();

    // Timed from just before Stop, so the last check needs the exit within 5 s even though Stop
    // allows 10 s.
    auto asked = std::chrono::steady_clock::now();
    ProcessResult end = game.Stop(10s);
    EXPECT_FALSE(end.timedOut) << end.output;
    EXPECT_TRUE(end.exited) << end.output;
    EXPECT_EQ(end.exitCode, 0) << end.output;
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
}

TEST(GameWindow, SigintClosesLikeTheWindowsCloseButton)
{
    Xvfb xvfb;
    ASSERT_TRUE(xvfb.ready()) << xvfb.error();
    GameFolder folder;
    GameRun game(folder, xvfb);
    ASSERT_NE(game.FindWindow(20s), 0u) << game.Output();
    // The signal is sent directly and then only waited for, so the game's own handling of SIGINT
    // decides the exit, which must be a clean code 0.
    game.process().Signal(SIGINT);
    ProcessResult end = game.Wait(10s);
    EXPECT_FALSE(end.timedOut) << end.output;
    EXPECT_TRUE(end.exited) << end.output;
    EXPECT_EQ(end.exitCode, 0) << end.output;
}
