#include "tests/support/game_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <thread>

using namespace std::chrono_literals;

namespace
{
// The number after "<label>:" in xwininfo's report; -1 when absent.
int FieldOf(const std::string& text, const std::string& label)
{
    size_t at = text.find(label + ":");
    if (at == std::string::npos)
        return -1;
    return std::atoi(text.c_str() + at + label.size() + 1);
}
struct Geometry
{
    int x = -1;
    int y = -1;
    int width = -1;
    int height = -1;
};

Geometry GeometryOf(const Xvfb& xvfb, unsigned long window)
{
    ProcessResult info = xvfb.Run({"xwininfo", "-id", std::to_string(window)});
    return {FieldOf(info.output, "Absolute upper-left X"), FieldOf(info.output, "Absolute upper-left Y"),
            FieldOf(info.output, "Width"), FieldOf(info.output, "Height")};
}

// Polls until the window has the size; returns the last geometry seen.
Geometry WaitForSize(const Xvfb& xvfb, unsigned long window, int width, int height,
                     std::chrono::milliseconds deadline)
{
    auto end = std::chrono::steady_clock::now() + deadline;
    Geometry seen = GeometryOf(xvfb, window);
    while ((seen.width != width || seen.height != height) && std::chrono::steady_clock::now() < end)
    {
        std::this_thread::sleep_for(50ms);
        seen = GeometryOf(xvfb, window);
    }
    return seen;
}
} // namespace

TEST(GameWindow, OpensTitledClassedAndSizedThenEndsCleanlyOnSigterm)
{
    Xvfb xvfb("1920x1080x24");
    ASSERT_TRUE(xvfb.ready()) << xvfb.error();
    GameFolder folder;
    folder.CopyFromRepo("content/shaders");
    GameRun game(folder, xvfb);

    unsigned long window = game.FindWindow(20s);
    ASSERT_NE(window, 0u) << game.Output();

    ProcessResult wmClass = xvfb.Run({"xprop", "-id", std::to_string(window), "WM_CLASS"});
    EXPECT_NE(wmClass.output.find("\"ZembroEngine\""), std::string::npos) << wmClass.output;
    ProcessResult name = xvfb.Run({"xprop", "-id", std::to_string(window), "WM_NAME"});
    EXPECT_NE(name.output.find("\"Ravelwick\""), std::string::npos) << name.output;

    // Full screen is wanted from the start, so once in front the window covers the display ...
    Geometry full = WaitForSize(xvfb, window, 1920, 1080, 15s);
    EXPECT_EQ(full.width, 1920);
    EXPECT_EQ(full.height, 1080);
    EXPECT_EQ(full.x, 0);
    EXPECT_EQ(full.y, 0);

    // ... and with another window in front it goes back to its own 1200 x 800 client area.
    Subprocess other({"xmessage", "-name", "other", "in front"}, {xvfb.DisplayVariable()});
    unsigned long otherWindow = 0;
    for (auto end = std::chrono::steady_clock::now() + 15s;
         otherWindow == 0 && std::chrono::steady_clock::now() < end;)
    {
        ProcessResult found = xvfb.Run({"xdotool", "search", "--classname", "^other$"});
        otherWindow = std::strtoul(found.output.c_str(), nullptr, 10);
        if (otherWindow == 0)
            std::this_thread::sleep_for(50ms);
    }
    ASSERT_NE(otherWindow, 0u) << other.Output();
    xvfb.Run({"xdotool", "windowfocus", "--sync", std::to_string(otherWindow)});
    Geometry windowed = WaitForSize(xvfb, window, 1200, 800, 15s);
    EXPECT_EQ(windowed.width, 1200);
    EXPECT_EQ(windowed.height, 800);

    // It keeps running on its own.
    std::this_thread::sleep_for(1000ms);
    ASSERT_TRUE(game.process().Running()) << game.Output();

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
    game.process().Signal(SIGINT);
    ProcessResult end = game.Wait(10s);
    EXPECT_FALSE(end.timedOut) << end.output;
    EXPECT_TRUE(end.exited) << end.output;
    EXPECT_EQ(end.exitCode, 0) << end.output;
}
