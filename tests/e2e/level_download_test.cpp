// A level shared through the URL protocol: a later start hands its URL to the running game, which
// downloads the level from a service played by a loopback server into the user's folder, and its scripts
// see it arrive.

#include "tests/online/level_file_fixture.h"
#include "tests/support/game_run.h"
#include "tests/support/loopback_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace
{
// Polls level requests every frame. It prints the status, type, requests left and name only when a
// status is nonzero.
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

// Advances by the needle's length, so matches do not overlap.
size_t Count(const std::string& text, const std::string& needle)
{
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
        ++count;
    return count;
}
} // namespace

TEST(LevelDownload, ALaterStartsUrlIsDownloadedByTheRunningGameIntoTheUserFolder)
{
    LoopbackServer server;
    ASSERT_TRUE(server.ready());
    const std::string level = TwoBlockLevelFile();
    std::mutex replyLock;
    std::string reply = level;
    // The lock guards reply, which the test swaps while the server may be answering. An id other
    // than "12" gets a 404.
    server.Route("/gi/downloader.php",
                 [&](const ReceivedRequest& request)
                 {
                     std::lock_guard<std::mutex> guard(replyLock);
                     return request.Field("id") == "12" ? Reply{reply} : Reply{"", 404};
                 });

    Xvfb xvfb("1280x800x24");
    ASSERT_TRUE(xvfb.ready()) << xvfb.error();
    GameFolder folder;
    folder.CopyFromRepo("content/shaders");
    folder.Write("content_src/scripts/source/main.cpp", kPollingScript);
    // The data folder is placed inside the game folder, so the saved level lands under
    // data/.../user/levels. The service address is pointed at the loopback server.
    const std::vector<std::string> env = {"XDG_DATA_HOME=" + (folder.root() / "data").string(),
                                          "RAVELWICK_SERVICE_URL=" + server.Url()};
    GameRun first(folder, xvfb, env);
    ASSERT_TRUE(first.process().WaitForOutput("script: initialise\n", 60s)) << first.Output();

    // A second start given the URL hands it to the running game and exits with 0 itself.
    GameRun second(folder, xvfb, env, {"ravelwick://install/12/my level"});
    const ProcessResult handedOver = second.Wait(30s);
    ASSERT_TRUE(handedOver.exited) << handedOver.output;
    EXPECT_EQ(handedOver.exitCode, 0) << handedOver.output;

    // The saved name joins the URL's name and id as "my level-12".
    ASSERT_TRUE(first.process().WaitForOutput("script: level 1 1 0 [my level-12]\n", 30s)) << first.Output();
    const std::filesystem::path saved = folder.root() / "data/Ravelwick/user/levels/my level-12";
    EXPECT_EQ(TempDir::Read(saved), level);

    // Later downloads of it that are no whole level leave the good copy as it was.
    const std::string damaged = level.substr(0, level.size() - 30) + std::string(30, '\x5a');
    const std::string notLevels[] = {"<html><body>Maintenance</body></html>",
                                     std::string("\x01\xfe junk\0", 9), "VX_GSC1" + std::string(8, '\0'),
                                     damaged};
    for (size_t i = 0; i < std::size(notLevels); ++i)
    {
        SCOPED_TRACE(i);
        {
            std::lock_guard<std::mutex> guard(replyLock);
            reply = notLevels[i];
        }
        // Each bad reply must add exactly one error line. The loop waits up to 30 seconds for the
        // count to rise past its earlier value.
        const size_t failedBefore =
            Count(first.Output(), "Error downloading map my level-12: the reply is no level file\n");
        GameRun again(folder, xvfb, env, {"ravelwick://install/12/my level"});
        const ProcessResult handed = again.Wait(30s);
        ASSERT_TRUE(handed.exited && handed.exitCode == 0) << handed.output;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (Count(first.Output(), "Error downloading map my level-12: the reply is no level file\n") <=
                   failedBefore &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(50ms);
        EXPECT_EQ(Count(first.Output(), "Error downloading map my level-12: the reply is no level file\n"),
                  failedBefore + 1)
            << first.Output();
        EXPECT_EQ(TempDir::Read(saved), level);
    }
    // Only the first, good download reaches the script. The rejected replies are reported only in
    // the log.
    EXPECT_EQ(Count(first.Output(), "script: level "), 1u) << first.Output();
    const ProcessResult ended = first.Stop();
    ASSERT_TRUE(ended.exited) << ended.output;
    EXPECT_EQ(ended.exitCode, 0) << ended.output;
    EXPECT_NE(ended.output.find("Downloaded map my level\n"), std::string::npos) << ended.output;
    // One request per start that carried the URL: 1 good plus 4 bad gives 5.
    ASSERT_EQ(server.Received().size(), 1u + std::size(notLevels));
    EXPECT_EQ(server.Received()[0].Field("id"), "12");
}
