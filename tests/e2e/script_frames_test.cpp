/*
 * End-to-end checks of the script frame loop: each test writes script sources into a fresh game
 * folder, runs the game on its own X server, waits for it to exit and reads the script's printed
 * lines. The first test checks that initialise runs once and then main and draw alternate until
 * exit_game. The second runs once to build the bytecode cache, deletes the sources and runs again
 * from that cache. The third checks that a global script object's destructor still reaches the
 * renderer and screen size at shutdown.
 */
#include "tests/support/game_run.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::chrono_literals;

namespace
{
// Lines of `output` that start with `prefix`, in order.
std::vector<std::string> LinesStartingWith(const std::string& output, const std::string& prefix)
{
    // Splits on '\n' and keeps matching lines in output order; for "a\nb" with prefix "a" it
    // yields just "a".
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < output.size())
    {
        // A final line without a trailing newline is still taken, because end falls back to the
        // output's size.
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        const std::string line = output.substr(start, end - start);
        // rfind with position 0 can only match at the start, so this is a starts-with test.
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
        // Steps past the newline; once end equals the size, start passes it and the loop ends.
        start = end + 1;
    }
    return lines;
}

// main.cpp declares no frame counter of its own: it comes from frames.cpp through the #include, so
// the scripts build only if that include resolves against the source folder.
constexpr const char* kMainScript = R"(#include "frames.cpp"
void initialise()
{
    print("script: initialise\n");
}
void main()
{
    frame++;
    print("script: main " + frame + "\n");
    if (frame == 4)
        exit_game();
}
void draw()
{
    print("script: draw " + frame + "\n");
}
)";
} // namespace

TEST(ScriptFrames, InitialiseOnceThenMainAndDrawEachFrameUntilTheScriptsQuit)
{
    Xvfb xvfb("1920x1080x24");
    ASSERT_TRUE(xvfb.ready()) << xvfb.error();
    GameFolder folder;
    folder.CopyFromRepo("content/shaders");
    folder.Write("content_src/scripts/source/main.cpp", kMainScript);
    folder.Write("content_src/scripts/source/frames.cpp", "int frame = 0;\n");

    GameRun game(folder, xvfb);
    const ProcessResult result = game.Wait(30s);
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;

    // exit_game ends the loop at the start of the next pass, so the frame that asked still draws.
    const std::vector<std::string> expected = {
        "script: initialise", "script: main 1", "script: draw 1", "script: main 2", "script: draw 2",
        "script: main 3",     "script: draw 3", "script: main 4", "script: draw 4",
    };
    // Only the first nine "script: " lines are compared, in exact order; anything printed after
    // them is allowed.
    const std::vector<std::string> printed = LinesStartingWith(result.output, "script: ");
    ASSERT_GE(printed.size(), expected.size()) << result.output;
    EXPECT_EQ(std::vector<std::string>(printed.begin(), printed.begin() + expected.size()), expected)
        << result.output;
    // The engine's own quit message shows exit_game went through the normal quit path.
    EXPECT_NE(result.output.find("you called SetQuit()\n"), std::string::npos) << result.output;
    // The build saved the scripts' bytecode for a game without sources.
    EXPECT_TRUE(std::filesystem::exists(folder.root() / "content/scripts/main2"));
}

TEST(ScriptFrames, AGameWithoutSourcesRunsFromTheCachedBytecode)
{
    Xvfb xvfb("1920x1080x24");
    ASSERT_TRUE(xvfb.ready()) << xvfb.error();
    GameFolder folder;
    folder.CopyFromRepo("content/shaders");
    folder.Write("content_src/scripts/source/main.cpp", kMainScript);
    folder.Write("content_src/scripts/source/frames.cpp", "int frame = 0;\n");
    {
        GameRun first(folder, xvfb);
        const ProcessResult result = first.Wait(30s);
        // The first run must succeed, or no cached bytecode exists for the second run to load.
        ASSERT_TRUE(result.exited && result.exitCode == 0) << result.output;
    }
    // Without content_src, only the content folder is left, so the second run can only start from
    // the saved bytecode.
    std::filesystem::remove_all(folder.root() / "content_src");

    GameRun second(folder, xvfb);
    const ProcessResult result = second.Wait(30s);
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // The missing source is still reported, yet the run goes on and reaches the same first frame.
    EXPECT_NE(result.output.find("Could not open main.cpp\n"), std::string::npos) << result.output;
    const std::vector<std::string> printed = LinesStartingWith(result.output, "script: ");
    ASSERT_GE(printed.size(), 3u) << result.output;
    EXPECT_EQ(printed[0], "script: initialise");
    EXPECT_EQ(printed[1], "script: main 1");
    EXPECT_EQ(printed[2], "script: draw 1");
}

TEST(ScriptFrames, ScriptObjectsLetGoAtShutdownWhileTheRendererStillStands)
{
    Xvfb xvfb("1920x1080x24");
    ASSERT_TRUE(xvfb.ready()) << xvfb.error();
    GameFolder folder;
    folder.CopyFromRepo("content/shaders");
    // The global's destructor runs when the engine goes, and reaches the renderer through its scene and
    // the screen size.
    folder.Write("content_src/scripts/source/main.cpp", R"(class Farewell
{
    qo_render_scene@ scene;
    Farewell()
    {
        @scene = qo_render_scene(2, 2);
    }
    ~Farewell()
    {
        scene.draw_rectangle(0, 0, 0, 0, 10, 10, 0, 0xFFFFFFFF);
        print("script: farewell " + get_screen_width() + "\n");
    }
}
Farewell farewell;
int frame = 0;
void initialise()
{
}
void main()
{
    frame++;
    if (frame == 2)
        exit_game();
}
void draw()
{
}
)");

    GameRun game(folder, xvfb);
    const ProcessResult result = game.Wait(30s);
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // Exactly one farewell line shows the destructor ran once. A width other than 0 shows the
    // screen size was still known when it ran.
    const std::vector<std::string> printed = LinesStartingWith(result.output, "script: farewell ");
    ASSERT_EQ(printed.size(), 1u) << result.output;
    EXPECT_NE(printed[0], "script: farewell 0") << result.output;
}
