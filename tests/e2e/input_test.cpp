#include "tests/support/game_run.h"
#include "tests/support/x_window.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace
{
// Prints what it reads of the keyboard and mouse each frame; Escape ends the game.
constexpr const char* kInputScript = R"(int frame = 0;
int clickX = 0;
int clickY = 0;
int scroll = 0;
int taps = 0;
void initialise()
{
    print("input: initialise\n");
}
void main()
{
    update_input();
    frame++;
    if (frame == 5)
        print("input: running\n");
    if (keyboard_check_pressed(65))
        print("input: A pressed\n");
    if (keyboard_check_released(65))
        print("input: A released\n");
    if (keyboard_check_pressed(67))
    {
        taps++;
        print("input: C taps " + taps + "\n");
    }
    if (keyboard_check(16) && keyboard_check_pressed(66))
        print("input: shift B\n");
    if (mouse_check_pressed(1))
    {
        clickX = int(get_mouse_x());
        clickY = int(get_mouse_y());
        print("input: left click x " + clickX + "\n");
        print("input: left click y " + clickY + "\n");
    }
    if (mouse_check_released(1))
        print("input: left released\n");
    scroll = mouse_scroll();
    if (scroll != 0)
        print("input: scroll " + scroll + "\n");
    if (keyboard_check_pressed(27))
    {
        print("input: escape\n");
        exit_game();
    }
    update_input_end();
}
void draw()
{
}
)";
} // namespace

TEST(GameInput, KeysAndMouseSentToTheWindowReachTheScripts)
{
    Xvfb xvfb("1920x1080x24");
    ASSERT_TRUE(xvfb.ready()) << xvfb.error();
    GameFolder folder;
    folder.CopyFromRepo("content/shaders");
    folder.Write("content_src/scripts/source/main.cpp", kInputScript);
    GameRun game(folder, xvfb);

    unsigned long window = game.FindWindow(20s);
    ASSERT_NE(window, 0u) << game.Output();
    ASSERT_TRUE(game.process().WaitForOutput("input: running", 20s)) << game.Output();
    // Full screen is applied once the window is in front, and only then does input count.
    ASSERT_EQ(WaitForWindowSize(xvfb, window, 1920, -1, 15s).width, 1920) << game.Output();

    const std::string id = std::to_string(window);
    // Each key is held long enough for a few frames to see it down. Keyboard focus can reach the window a
    // little after it went full screen, so the first key is sent again until the script has seen it.
    bool sawA = false;
    for (int attempt = 0; attempt < 5 && !sawA; ++attempt)
    {
        xvfb.Run({"xdotool", "keydown", "a", "sleep", "0.2", "keyup", "a"});
        sawA = game.process().WaitForOutput("input: A released", 3s);
    }
    EXPECT_TRUE(sawA) << game.Output();
    // Taps far shorter than a frame: down and up arrive together, between two reads of the keys.
    // Each tap is sent once the one before was counted and a later frame saw the key up: two taps without
    // a frame between them rightly count as one press.
    for (int tap = 1; tap <= 5; ++tap)
    {
        xvfb.Run({"xdotool", "keydown", "--delay", "0", "c", "keyup", "--delay", "0", "c"});
        ASSERT_TRUE(game.process().WaitForOutput("input: C taps " + std::to_string(tap) + "\n", 5s))
            << game.Output();
        std::this_thread::sleep_for(300ms);
    }
    xvfb.Run({"xdotool", "keydown", "shift", "sleep", "0.1", "keydown", "b", "sleep", "0.2", "keyup", "b",
              "keyup", "shift"});
    EXPECT_TRUE(game.process().WaitForOutput("input: shift B", 10s)) << game.Output();
    xvfb.Run({"xdotool", "mousemove", "--window", id, "300", "200", "sleep", "0.2", "mousedown", "1", "sleep",
              "0.2", "mouseup", "1"});
    EXPECT_TRUE(game.process().WaitForOutput("input: left released", 10s)) << game.Output();
    xvfb.Run({"xdotool", "click", "4", "sleep", "0.1", "click", "4"});
    std::this_thread::sleep_for(300ms);
    xvfb.Run({"xdotool", "keydown", "Escape", "sleep", "0.2", "keyup", "Escape"});

    ProcessResult end = game.Wait(15s);
    EXPECT_FALSE(end.timedOut) << end.output;
    EXPECT_EQ(end.exitCode, 0) << end.output;
    EXPECT_NE(end.output.find("input: initialise\n"), std::string::npos) << end.output;
    EXPECT_NE(end.output.find("input: A pressed\n"), std::string::npos) << end.output;
    EXPECT_NE(end.output.find("input: left click x 300\n"), std::string::npos) << end.output;
    EXPECT_NE(end.output.find("input: left click y 200\n"), std::string::npos) << end.output;
    EXPECT_NE(end.output.find("input: scroll "), std::string::npos) << end.output;
    EXPECT_NE(end.output.find("input: escape\n"), std::string::npos) << end.output;
    EXPECT_NE(end.output.find("you called SetQuit()"), std::string::npos) << end.output;
}
