// A level shared through the URL protocol: a later start hands its URL to the running game, which
// downloads the level from a service played by a loopback server into the user's folder, and its scripts
// see it arrive.

#include "tests/support/game_run.h"
#include "tests/support/loopback_server.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::chrono_literals;

namespace
{
constexpr const char* kPollingScript = R"(void initialise()
{
    print("script: initialise\n");
}
void main()
{
    uint left = check_level_requests();
    if (level_request_status != 0)
        print("script: level " + level_request_status + " " + level_request_type + " " + left + " [" +
              level_request_name + "]\n");
}
void draw()
{
}
)";
} // namespace

TEST(LevelDownload, ALaterStartsUrlIsDownloadedByTheRunningGameIntoTheUserFolder)
{
    LoopbackServer server;
    ASSERT_TRUE(server.ready());
    const std::string level("VX_LVL\0\x01\r\n\xff level bytes", 21);
    server.Route("/gi/downloader.php",
                 [&level](const ReceivedRequest& request) {
                     return request.Field("id") == "12" ? Reply{level} : Reply{"", 404};
                 });

    Xvfb xvfb("1280x800x24");
    ASSERT_TRUE(xvfb.ready()) << xvfb.error();
    GameFolder folder;
    folder.CopyFromRepo("content/shaders");
    folder.Write("content_src/scripts/source/main.cpp", kPollingScript);
    const std::vector<std::string> env = {"XDG_DATA_HOME=" + (folder.root() / "data").string(),
                                          "RAVELWICK_SERVICE_URL=" + server.Url()};
    GameRun first(folder, xvfb, env);
    ASSERT_TRUE(first.process().WaitForOutput("script: initialise\n", 60s)) << first.Output();

    GameRun second(folder, xvfb, env, {"ravelwick://install/12/my level"});
    const ProcessResult handedOver = second.Wait(30s);
    ASSERT_TRUE(handedOver.exited) << handedOver.output;
    EXPECT_EQ(handedOver.exitCode, 0) << handedOver.output;

    ASSERT_TRUE(first.process().WaitForOutput("script: level 1 1 0 [my level-12]\n", 30s)) << first.Output();
    EXPECT_EQ(TempDir::Read(folder.root() / "data/Ravelwick/user/levels/my level-12"), level);
    const ProcessResult ended = first.Stop();
    ASSERT_TRUE(ended.exited) << ended.output;
    EXPECT_EQ(ended.exitCode, 0) << ended.output;
    EXPECT_NE(ended.output.find("Downloaded map my level\n"), std::string::npos) << ended.output;
    ASSERT_EQ(server.Received().size(), 1u);
    EXPECT_EQ(server.Received()[0].Field("id"), "12");
}
