// The game against faults of its surroundings rather than of its files: a file-size limit, a display
// that goes away, a script that never returns while the user wants out.

#include "tests/support/game_run.h"
#include "tests/support/x_window.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

using namespace std::chrono_literals;

namespace
{
// Game folders with the shaders and one script.
class EnvironmentFaults : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(xvfb_.ready()) << xvfb_.error();
        folder_.CopyFromRepo("content/shaders");
    }

    Xvfb xvfb_{"1280x800x24"};
    GameFolder folder_;
};

// The limit in force while a child starts, which inherits it; this process goes back to its own after.
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~ScopedFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit saved_{};
};

constexpr const char* kFontScript = R"(
int frame = 0;
void initialise()
{
    qo_font_builder@ fonts = qo_font_builder();
    fonts.add_font("DejaVuSans.ttf", "dejavu", 40);
    fonts.build_font();
    print("script: fonts built\n");
}
void main()
{
    frame++;
    if (frame == 5)
        exit_game();
}
void draw()
{
}
)";
} // namespace

// Under a file-size limit the fonts' debug picture and set do not fit: their writes fail and are reported
// like any failed save, and the game goes on instead of being ended by the limit's signal.
TEST_F(EnvironmentFaults, AFileSizeLimitFailsTheWriteAndTheGameGoesOn)
{
    folder_.Write("content_src/scripts/source/main.cpp", kFontScript);
    folder_.CopyTree("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "content_src/fonts/DejaVuSans.ttf");
    std::unique_ptr<GameRun> game;
    {
        // The picture and the set take about 300 KB each; the script cache and the log far less.
        ScopedFileSizeLimit limit(200000);
        game = std::make_unique<GameRun>(folder_, xvfb_);
    }
    const ProcessResult result = game->Wait(60s);
    ASSERT_TRUE(result.exited) << "signal " << result.termSignal << "\n" << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("Error writing file content_src/sprites_debug/fonts.png\n"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("script: fonts built\n"), std::string::npos) << result.output;
    // The set is as big as the picture, so it fails the same way, after it.
    EXPECT_NE(result.output.find("Error writing sprite set: fonts\n"), std::string::npos) << result.output;
    EXPECT_FALSE(std::filesystem::exists(folder_.root() / "content_src/sprites_debug/fonts.png.tmp"));
}

// A script that never returns keeps neither a close, SIGTERM nor its own exit_game() from ending the game:
// the running script is stopped, the log says so, and the game ends as after any close. In
// "void initialise()" the main thread itself is stuck, so only the signal can reach it.
TEST_F(EnvironmentFaults, AQuitStopsAScriptThatNeverReturns)
{
    enum class Quit
    {
        Signal,
        CloseButton,
        ByScript, // exit_game() already ended the loop
    };
    struct Case
    {
        const char* name;
        const char* script;
        Quit quit;
    };
    const Case cases[] = {
        {"endless loop in initialise", R"(
void initialise() { print("script: looping\n"); while (true) {} }
void main() {}
void draw() {}
)",
         Quit::Signal},
        {"endless loop in main", R"(
int frame = 0;
void initialise() {}
void main() { frame++; if (frame == 3) { print("script: looping\n"); while (true) {} } }
void draw() {}
)",
         Quit::CloseButton},
        {"endless loop in the draw after exit_game", R"(
int frame = 0;
void initialise() {}
void main() { frame++; if (frame == 3) exit_game(); }
void spin() { while (true) {} }
void draw() { if (frame == 3) { print("script: looping\n"); spin(); } }
)",
         Quit::ByScript},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
#if defined(__SANITIZE_THREAD__)
        // ThreadSanitizer holds a signal back until the thread makes a call it intercepts, and a script
        // spinning inside the script library on the main thread never does.
        if (c.quit == Quit::Signal)
            continue;
#endif
        GameFolder folder;
        folder.CopyFromRepo("content/shaders");
        folder.Write("content_src/scripts/source/main.cpp", c.script);
        GameRun game(folder, xvfb_);
        ASSERT_TRUE(game.process().WaitForOutput("script: looping\n", 60s)) << game.Output();
        if (c.quit == Quit::CloseButton)
        {
            const unsigned long window = game.FindWindow();
            ASSERT_NE(window, 0ul) << game.Output();
            ASSERT_TRUE(SendCloseRequest(xvfb_, window));
        }
        else if (c.quit == Quit::Signal)
            game.process().Signal(SIGTERM);
        const ProcessResult result = game.Wait(20s);
        EXPECT_FALSE(result.timedOut) << result.output;
        EXPECT_TRUE(result.exited) << result.output;
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_NE(result.output.find("Quitting: stopped a script that was still running.\n"),
                  std::string::npos)
            << result.output;
        EXPECT_NE(result.output.find("The script was aborted before it could finish."), std::string::npos)
            << result.output;
    }
}

// Losing the display ends the game like a close: the logic thread stops before anything it uses goes, so
// the game ends cleanly (a sanitizer build would report any use of freed memory) instead of being ended
// by the display library from whichever thread noticed.
TEST_F(EnvironmentFaults, LosingTheDisplayEndsTheGameLikeAClose)
{
    folder_.Write("content_src/scripts/source/main.cpp", R"(
int frame = 0;
void initialise() {}
void main() { frame++; if (frame == 10) print("script: running\n"); }
void draw() {}
)");
    GameRun game(folder_, xvfb_);
    ASSERT_TRUE(game.process().WaitForOutput("script: running\n", 60s)) << game.Output();
    xvfb_.Kill();
    const ProcessResult result = game.Wait(20s);
    EXPECT_FALSE(result.timedOut) << result.output;
    EXPECT_TRUE(result.exited) << "signal " << result.termSignal << "\n" << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("Lost the connection to the display; closing.\n"), std::string::npos)
        << result.output;
}
