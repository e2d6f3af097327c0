#include "tests/support/game_run.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::chrono_literals;

namespace
{
constexpr const char* kIdleScript = R"(void initialise()
{
    print("script: initialise\n");
}
void main()
{
}
void draw()
{
}
)";

// Each search resumes one character past the last hit, so matches may overlap: "aaa" holds "aa"
// twice.
size_t Count(const std::string& text, const std::string& needle)
{
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

class SingleInstance : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(xvfb_.ready()) << xvfb_.error();
        folder_.CopyFromRepo("content/shaders");
        folder_.Write("content_src/scripts/source/main.cpp", kIdleScript);
    }

    std::unique_ptr<GameRun> Start(const std::vector<std::string>& args = {})
    {
        // Every start gets the same data-home setting, so all instances in a test share one data
        // folder; args become the command line.
        return std::make_unique<GameRun>(folder_, xvfb_, std::vector<std::string>{dataHome_}, args);
    }

    Xvfb xvfb_{"1280x800x24"};
    GameFolder folder_;
    // Declared after folder_, so folder_ already exists when its root is read here.
    std::string dataHome_ = "XDG_DATA_HOME=" + (folder_.root() / "data").string();
};
} // namespace

TEST_F(SingleInstance, ALaterStartHandsItsUrlToTheRunningGameAndEnds)
{
    auto first = Start();
    // Waiting for initialise makes sure the first game is up before any later start tries to reach
    // it.
    ASSERT_TRUE(first->process().WaitForOutput("script: initialise\n", 60s)) << first->Output();

    auto second = Start({"ravelwick://install/12/my level"});
    const ProcessResult handedOver = second->Wait(30s);
    ASSERT_TRUE(handedOver.exited) << handedOver.output;
    EXPECT_EQ(handedOver.exitCode, 0) << handedOver.output;
    // It never got as far as the game.
    EXPECT_EQ(handedOver.output.find("script:"), std::string::npos) << handedOver.output;
    // The path after the id is passed through whole, space included, as "my level".
    EXPECT_TRUE(first->process().WaitForOutput("Protocol request install 12 my level\n", 10s))
        << first->Output();

    // Without a URL a later start only brings the window to the front; a URL that names nothing is
    // dropped.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"ravelwick://install/12"}})
    {
        auto later = Start(args);
        const ProcessResult result = later->Wait(30s);
        ASSERT_TRUE(result.exited) << result.output;
        EXPECT_EQ(result.exitCode, 0) << result.output;
    }
    auto last = Start({"ravelwick://replay/77"});
    ASSERT_TRUE(last->Wait(30s).exited);
    ASSERT_TRUE(first->process().WaitForOutput("Protocol request replay 77\n", 10s)) << first->Output();
    const ProcessResult ended = first->Stop();
    ASSERT_TRUE(ended.exited) << ended.output;
    EXPECT_EQ(ended.exitCode, 0) << ended.output;
    // There are exactly two requests: install 12 and replay 77. The bare start and the URL with no
    // name after its id added none.
    EXPECT_EQ(Count(ended.output, "Protocol request "), 2u) << ended.output;
    // Initialise ran once, so none of the later starts ran a game of its own.
    EXPECT_EQ(Count(ended.output, "script: initialise\n"), 1u) << ended.output;
}

TEST_F(SingleInstance, AStartWithAUrlRegistersTheProtocolAndHandlesItsOwnUrl)
{
    auto game = Start({"ravelwick://installPlay/5/a/b"});
    ASSERT_TRUE(game->process().WaitForOutput("Protocol request installPlay 5 a/b\n", 60s)) << game->Output();
    // The URL is handled before the first frame, after the scripts' initialise.
    const std::string output = game->Output();
    // The initialise line comes before the request line, which fixes the order of the two.
    EXPECT_LT(output.find("script: initialise\n"), output.find("Protocol request")) << output;
    const ProcessResult ended = game->Stop();
    ASSERT_TRUE(ended.exited) << ended.output;

    EXPECT_EQ(TempDir::Read(folder_.root() / "data/applications/ravelwick.desktop"),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Ravelwick\n"
              "Comment=URL:ravelwick Protocol\n"
              "Exec=\"" +
                  folder_.exe().string() +
                  "\" %u\n"
                  "Terminal=false\n"
                  "NoDisplay=true\n"
                  "MimeType=x-scheme-handler/ravelwick;\n");
    EXPECT_EQ(TempDir::Read(folder_.root() / "config/mimeapps.list"),
              "[Default Applications]\nx-scheme-handler/ravelwick=ravelwick.desktop\n");

    // The lock went with the game: the next start runs by itself.
    auto next = Start();
    // This start runs its own script only because the first game has ended.
    EXPECT_TRUE(next->process().WaitForOutput("script: initialise\n", 60s)) << next->Output();
}
