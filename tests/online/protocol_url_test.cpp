/*
 * Tests the path a custom-scheme link takes from the command line to a download. ParseProtocolUrl
 * turns one quoted argument into a ProtocolRequest with a kind, an id and a name.
 * HandleProtocolUrl parses and, when a known kind results, appends to a ProtocolUrlQueue that
 * another thread may also feed. StartQueuedProtocolRequests then drains the queue on the logic
 * thread into LevelRequests, whose transfers move only while qoHttpManager's Update is pumped.
 */
#include "online/http_manager.h"
#include "online/level_requests.h"
#include "online/protocol_url.h"
#include "online/url_protocol.h"
#include "script/engine_globals.h"
#include "script/service_urls.h"
#include "tests/support/loopback_server.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace
{
// Short names for the request kinds the cases compare against.
constexpr int32_t kNone = ProtocolRequest::kNone;
constexpr int32_t kInstall = ProtocolRequest::kInstall;
constexpr int32_t kInstallPlay = ProtocolRequest::kInstallPlay;
constexpr int32_t kReplay = ProtocolRequest::kReplay;
} // namespace

TEST(ProtocolUrl, ParsesTheQuotedCommandLine)
{
    // Scheme and command must match exactly, case included. The install kinds need a slash after
    // the id, even before an empty name, while replay takes everything after its slash as the id,
    // so "9/1" stays whole.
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
        // A refused URL's id and name are not checked, since nothing reads them.
        if (c.kind == kNone)
            continue;
        EXPECT_EQ(request.id, c.id) << c.url;
        EXPECT_EQ(request.name, c.name) << c.url;
    }
}

TEST(ProtocolUrl, HandledUrlsWaitForTheLogicThreadInOrder)
{
    ProtocolUrlQueue queue;
    // A true return means the URL was queued; "install/2" has no slash before a name and the empty
    // string has no kind, so both return false and add nothing.
    EXPECT_TRUE(HandleProtocolUrl("\"ravelwick://install/1/first\"", queue));
    EXPECT_FALSE(HandleProtocolUrl("\"ravelwick://install/2\"", queue));
    EXPECT_FALSE(HandleProtocolUrl("", queue));
    // From another thread, as a URL forwarded by a later start arrives.
    std::thread([&queue] { EXPECT_TRUE(HandleProtocolUrl("\"ravelwick://replay/3\"", queue)); }).join();
    EXPECT_TRUE(HandleProtocolUrl("\"ravelwick://installPlay/4/last\"", queue));

    // TakeAll hands back the queued requests in arrival order and empties the queue, as the second
    // call confirms.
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

TEST(ProtocolUrl, TheLogicThreadStartsEachQueuedDownloadOnce)
{
    LoopbackServer server;
    ASSERT_TRUE(server.ready());
    ScopedEnv service(kServiceUrlVariable, server.Url().c_str());
    // Replays are fetched under g_backend_url, a global set here and cleared at the end, while
    // installs go to the service URL taken from the environment.
    g_backend_url = server.Url() + "backend3/";
    qoHttpManager manager;
    LevelRequests requests(&manager);
    ProtocolUrlQueue queue;
    HandleProtocolUrl("\"ravelwick://install/12/my level\"", queue);
    HandleProtocolUrl("\"ravelwick://replay/5\"", queue);
    testing::internal::CaptureStderr();
    // The second call finds the queue already empty, so each request starts once: two log lines
    // and a count of 2.
    StartQueuedProtocolRequests(queue, requests);
    StartQueuedProtocolRequests(queue, requests);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Protocol request install 12 my level\nProtocol request replay 5\n");
    // The last URL decides the type the scripts read.
    EXPECT_EQ(requests.get_level_request_type(), LevelRequests::kTypeReplay);
    EXPECT_EQ(requests.Count(), 2u);

    // Transfers move only while Update is pumped; the loop stops once both requests have arrived
    // or 20 s have passed.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (server.Received().size() < 2 && std::chrono::steady_clock::now() < deadline)
    {
        manager.Update();
        manager.Wait(10);
    }
    const std::vector<ReceivedRequest> received = server.Received();
    ASSERT_EQ(received.size(), 2u);
    std::map<std::string, std::string> fields;
    // Each request is keyed by its path and reduced to its first field, so the check does not
    // depend on which of the two arrived first.
    for (const ReceivedRequest& request : received)
        fields[request.path] =
            request.FieldNames().front() + "=" + request.Field(request.FieldNames().front());
    EXPECT_EQ(fields, (std::map<std::string, std::string>{{"/gi/downloader.php", "id=12"},
                                                          {"/backend3/get_replay.php", "replay=5"}}));
    g_backend_url.clear();
}
