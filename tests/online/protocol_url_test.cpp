#include "online/protocol_url.h"
#include "online/url_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int32_t kNone = ProtocolRequest::kNone;
constexpr int32_t kInstall = ProtocolRequest::kInstall;
constexpr int32_t kInstallPlay = ProtocolRequest::kInstallPlay;
constexpr int32_t kReplay = ProtocolRequest::kReplay;
} // namespace

TEST(ProtocolUrl, ParsesTheQuotedCommandLine)
{
    const struct
    {
        std::string url;
        int32_t kind;
        const char* id;
        const char* name;
    } cases[] = {
        {"\"ravelwick://install/123/my level\"", kInstall, "123", "my level"},
        // The name takes the whole rest, slashes and all.
        {"\"ravelwick://installPlay/77/a/b c/\"", kInstallPlay, "77", "a/b c/"},
        {"\"ravelwick://replay/9001\"", kReplay, "9001", ""},
        {"\"ravelwick://replay/9/1\"", kReplay, "9/1", ""},
        {"\"ravelwick://install//\"", kInstall, "", ""},
        {"\"ravelwick://replay/\"", kReplay, "", ""},
        // The first and last characters go unseen, quotes or not.
        {"ravelwick://replay/5", kNone, "", ""},
        {"xravelwick://replay/5x", kReplay, "5", ""},
        {"\"ravelwick://install/123\"", kNone, "", ""},
        {"\"ravelwick://install\"", kNone, "", ""},
        {"\"ravelwick://\"", kNone, "", ""},
        {"\"ravelwick://uninstall/1/x\"", kNone, "", ""},
        {"\"ravelwick://Install/1/x\"", kNone, "", ""},
        {"\"RAVELWICK://install/1/x\"", kNone, "", ""},
        {"\" ravelwick://install/1/x\"", kNone, "", ""},
        {"\"http://install/1/x\"", kNone, "", ""},
        {"\"\"", kNone, "", ""},
        {"ab", kNone, "", ""},
        {"", kNone, "", ""},
    };
    for (const auto& c : cases)
    {
        const ProtocolRequest request = ParseProtocolUrl(c.url);
        EXPECT_EQ(request.kind, c.kind) << c.url;
        if (c.kind == kNone)
            continue;
        EXPECT_EQ(request.id, c.id) << c.url;
        EXPECT_EQ(request.name, c.name) << c.url;
    }
}

TEST(ProtocolUrl, HandledUrlsWaitForTheLogicThreadInOrder)
{
    ProtocolUrlQueue queue;
    EXPECT_TRUE(HandleProtocolUrl("\"ravelwick://install/1/first\"", queue));
    EXPECT_FALSE(HandleProtocolUrl("\"ravelwick://install/2\"", queue));
    EXPECT_FALSE(HandleProtocolUrl("", queue));
    // From another thread, as a URL forwarded by a later start arrives.
    std::thread([&queue] { EXPECT_TRUE(HandleProtocolUrl("\"ravelwick://replay/3\"", queue)); }).join();
    EXPECT_TRUE(HandleProtocolUrl("\"ravelwick://installPlay/4/last\"", queue));

    const std::vector<ProtocolRequest> taken = queue.TakeAll();
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].kind, kInstall);
    EXPECT_EQ(taken[0].name, "first");
    EXPECT_EQ(taken[1].kind, kReplay);
    EXPECT_EQ(taken[1].id, "3");
    EXPECT_EQ(taken[2].kind, kInstallPlay);
    EXPECT_EQ(taken[2].id, "4");
    EXPECT_TRUE(queue.TakeAll().empty());
}

TEST(ProtocolUrl, TheLogicThreadTakesEachQueuedRequestOnce)
{
    ProtocolUrlQueue queue;
    HandleProtocolUrl("\"ravelwick://install/12/my level\"", queue);
    HandleProtocolUrl("\"ravelwick://replay/5\"", queue);
    testing::internal::CaptureStderr();
    StartQueuedProtocolRequests(queue);
    StartQueuedProtocolRequests(queue);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Protocol request install 12 my level\nProtocol request replay 5\n");
}
