/*
 * Runs the game full screen on a 1920x1080 display, with a script that prints only when the time
 * step switches between zero and nonzero. When another window takes focus, time must stand still
 * and the window must drop to 1200 wide. When focus comes back, the window must return to 1920
 * wide and time must run again.
 */
#include "tests/support/game_run.h"
#include "tests/support/x_window.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace
{
// Reports each change between frames that get time and frames that run with a time step of 0.
constexpr const char* kFocusScript = R"(int still = -1;
void initialise()
{
}
void main()
{
    int now = get_time_delta() == 0 ? 1 : 0;
    if (now != still)
    {
        still = now;
        if (still == 1)
            print("focus: still\n");
        else
            print("focus: moving\n");
    }
}
void draw()
{
}
)";

// Passes -1 for the height. It is true only if the width reached within 15 seconds matches.
bool WaitForWidth(const Xvfb& xvfb, unsigned long window, int width)
{
    return WaitForWindowSize(xvfb, window, width, -1, 15s).width == width;
}

// Advances one character past each match, so overlapping matches are counted too.
size_t Count(const std::string& text, const std::string& needle)
{
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}
} // namespace

TEST(GameFocus, BehindAnotherWindowTimeStandsStillAndFullScreenComesBackInFront)
{
    Xvfb xvfb("1920x1080x24");
    ASSERT_TRUE(xvfb.ready()) << xvfb.error();
    GameFolder folder;
    folder.CopyFromRepo("content/shaders");
    folder.Write("content_src/scripts/source/main.cpp", kFocusScript);
    GameRun game(folder, xvfb);

    unsigned long window = game.FindWindow(20s);
    ASSERT_NE(window, 0u) << game.Output();
    // Focus is only moved away after the window is full width and time has started running.
    ASSERT_TRUE(WaitForWidth(xvfb, window, 1920)) << game.Output();
    ASSERT_TRUE(game.process().WaitForOutput("focus: moving", 10s)) << game.Output();

    OtherWindow other(xvfb);
    ASSERT_NE(other.id(), 0u) << other.Output();
    xvfb.Run({"xdotool", "windowfocus", "--sync", std::to_string(other.id())});
    EXPECT_TRUE(game.process().WaitForOutput("focus: still", 10s)) << game.Output();
    EXPECT_TRUE(WaitForWidth(xvfb, window, 1200)) << game.Output();

    // Back in front: time runs again and the window covers the display again.
    xvfb.Run({"xdotool", "windowfocus", "--sync", std::to_string(window)});
    EXPECT_TRUE(WaitForWidth(xvfb, window, 1920)) << game.Output();
    // The script prints "moving" once at the start and once more after focus returns. The loop
    // polls for up to 10 seconds until the second print appears.
    for (auto end = std::chrono::steady_clock::now() + 10s;
         Count(game.Output(), "focus: moving") < 2 && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(20ms);
    // Exactly 2, because the script prints only on a change, and the still phase sits between the
    // two prints.
    EXPECT_EQ(Count(game.Output(), "focus: moving"), 2u) << game.Output();

    ProcessResult end = game.Stop(10s);
    EXPECT_EQ(end.exitCode, 0) << end.output;
}
