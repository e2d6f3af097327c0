// A run's replay goes up with its score and comes back down, through a real HTTP server on 127.0.0.1.

#include "online/accounts.h"
#include "online/http_manager.h"
#include "online/http_request.h"
#include "online/replay_requests.h"
#include "tests/online/service_reply_builder.h"
#include "tests/support/loopback_server.h"
#include "world/replay/replay.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

namespace
{
// Records `steps` steps for character 1 on level "castle-7f". The state fields change at different
// periods so the recorded channels vary, and each step adds one frame for the player's id.
void RecordRun(Replay& replay, int steps)
{
    replay.StartRecording(1, "castle-7f");
    const uint32_t player = replay.GetUid(12);
    for (int step = 0; step < steps; ++step)
    {
        replay.SetState({step / 20 % 3 - 1, 0, step / 7 % 2, 0, 0, step / 30 % 10, 0, 0});
        replay.AddReplayFrame(player, {0, step, -step, 1, -1, 0});
        replay.StepInputChannels();
    }
    replay.FinishRecording();
}

// The replay file as WriteReplay lays it out, copied into a string so it can be compared with what
// was sent or served.
std::string FileOf(const Replay& replay)
{
    const ReplayFileBuffer file = replay.WriteReplay();
    return std::string(reinterpret_cast<const char*>(file.data.get()), file.size);
}

class ReplayRequestsTest : public testing::Test
{
protected:
    // The replay request sends the global session key, so the fixture sets a known one and the
    // destructor clears it, keeping it out of other tests.
    ReplayRequestsTest() { g_session_key = "0123456789abcdef"; }
    ~ReplayRequestsTest() override
    {
        g_session_key.clear();
        // Every request made through Request is released here, once the test has finished with it.
        for (qo_http_request* request : held_)
            request->Release();
    }

    qo_http_request* Request(const std::string& path)
    {
        auto* request = new qo_http_request(&manager_);
        held_.push_back(request);
        request->SetUrl(server_.Url() + path);
        return request;
    }

    // Transfers move only inside manager_.Update, so the loop pumps it until the request's state
    // leaves 0 or 20 s pass.
    void Run(qo_http_request* request)
    {
        request->submit();
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (request->get_state() == 0 && std::chrono::steady_clock::now() < deadline)
        {
            manager_.Update();
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_NE(request->get_state(), 0);
    }

    // A download whose reply is `body`; returns what loading it gave, with the log.
    uint32_t Download(Replay& replay, const std::string& body, std::string& log)
    {
        server_.Answer("/get_replay.php", body);
        qo_http_request* request = Request("get_replay.php");
        Run(request);
        // Capture begins after the transfer, so the log holds only what loading wrote.
        testing::internal::CaptureStderr();
        const uint32_t result = LoadReplayFromRequest(replay, *request);
        log = testing::internal::GetCapturedStderr();
        return result;
    }

    LoopbackServer server_;
    qoHttpManager manager_;
    std::vector<qo_http_request*> held_;
};

TEST_F(ReplayRequestsTest, AScoreCarriesTheReplayFileAndItsSignature)
{
    ASSERT_TRUE(server_.ready());
    server_.Answer("/submit.php", "1");
    Replay replay;
    RecordRun(replay, 300);
    qo_http_request* request = Request("submit.php");
    // The score fields the submit form carries, all set to "7"; this test does not check them.
    for (const char* field : {"user", "character", "level", "score1", "score2", "time"})
        request->add_var(field, "7");
    // Adds the replay file and the v0 and v1 fields; v1 must equal the session key the fixture
    // set.
    InitialiseReplayRequest(replay, *request, "89abcdef01234567");
    Run(request);

    const std::vector<ReceivedRequest> received = server_.Received();
    ASSERT_EQ(received.size(), 1u);
    // The replay field must hold the recorded file byte for byte.
    EXPECT_EQ(received[0].Field("replay"), FileOf(replay));
    EXPECT_FALSE(received[0].Field("v0").empty());
    EXPECT_EQ(received[0].Field("v1"), g_session_key);
}

TEST_F(ReplayRequestsTest, ATruncatedReplayIsNotSentAsTheRun)
{
    ASSERT_TRUE(server_.ready());
    server_.Answer("/submit.php", "1");
    Replay replay;
    replay.StartRecording(0, "long");
    // Steps without frames until the replay reports truncation, giving a run too long to be
    // recorded whole.
    for (int step = 0; !replay.IsTruncated(); ++step)
    {
        replay.SetState({step % 3 - 1, step % 2, 0, 0, 0, step % 16, 0, 0});
        replay.StepInputChannels();
    }
    replay.FinishRecording();
    qo_http_request* request = Request("submit.php");
    InitialiseReplayRequest(replay, *request, "89abcdef01234567");
    Run(request);

    const std::vector<ReceivedRequest> received = server_.Received();
    ASSERT_EQ(received.size(), 1u);
    // The replay field is left out while v0 still goes, so the score is submitted without the
    // cut-off run.
    EXPECT_FALSE(received[0].HasField("replay"));
    EXPECT_TRUE(received[0].HasField("v0"));
}

TEST_F(ReplayRequestsTest, ADownloadedReplayPlaysAsRecorded)
{
    ASSERT_TRUE(server_.ready());
    Replay recorded;
    RecordRun(recorded, 500);
    ServiceReply reply;
    // The service's reply: the "VX_RPL2" header, a 16-bit name length of 4, the user name, then
    // the replay file.
    reply.Text("VX_RPL2").U16(4).Text("dave").Text(FileOf(recorded));

    Replay loaded;
    std::string log;
    ASSERT_EQ(Download(loaded, reply.bytes(), log), 1u) << log;
    EXPECT_THAT(log, HasSubstr("Replay parsed successfully\nLoading replay from binary\n"));
    EXPECT_THAT(log, HasSubstr("Loaded replay successfully\nLoaded replay from binary\n"));
    EXPECT_EQ(loaded.GetUserName(), "dave");
    EXPECT_EQ(loaded.GetLevelName(), "castle-7f");
    EXPECT_EQ(loaded.GetCharacter(), 1u);

    recorded.StartPlayback();
    loaded.StartPlayback();
    // Playback runs 10 steps past the 500 recorded, so both copies must also agree after their
    // input runs out.
    for (int step = 0; step < 510; ++step)
    {
        const replay_state a = recorded.GetState();
        const replay_state b = loaded.GetState();
        // States are compared over their first 28 bytes and frames whole as raw bytes, so every
        // field there must survive the round trip.
        ASSERT_EQ(std::memcmp(&a, &b, 28), 0) << "step " << step;
        const replay_frame fa = recorded.GetReplayFrame(1);
        const replay_frame fb = loaded.GetReplayFrame(1);
        ASSERT_EQ(std::memcmp(&fa, &fb, sizeof fa), 0) << "step " << step;
        recorded.StepInputChannels();
        loaded.StepInputChannels();
    }
}

TEST_F(ReplayRequestsTest, RepliesThatHoldNoReplayLoadNothing)
{
    ASSERT_TRUE(server_.ready());
    Replay recorded;
    RecordRun(recorded, 50);
    std::string damaged = FileOf(recorded);
    // XOR with 0x55 flips bits in a byte near the end, so the reply still parses but the
    // compressed data cannot be unpacked.
    damaged[damaged.size() - 2] ^= 0x55;
    // The cases fail at different stages: a reply that is no replay reply, one whose status says
    // the replay was not found, and well-formed replies around a file that is damaged or cut to 30
    // bytes.
    const struct
    {
        const char* name;
        std::string body;
        const char* message;
    } cases[] = {
        {"an error page", "Error 500", "Invalid replay data!\n"},
        {"the service could not find it", ServiceReply().Text("VX_RPL0").bytes(),
         "Error retrieving replay!\n"},
        {"a damaged file", ServiceReply().Text("VX_RPL2").U16(1).Text("e").Text(damaged).bytes(),
         "Error uncompressing replay data\n"},
        {"a cut file",
         ServiceReply().Text("VX_RPL2").U16(1).Text("e").Text(FileOf(recorded).substr(0, 30)).bytes(),
         "Error uncompressing replay data\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh Replay per case, so nothing an earlier case loaded can make a later one look
        // loaded.
        Replay loaded;
        std::string log;
        EXPECT_EQ(Download(loaded, c.body, log), 0u);
        EXPECT_THAT(log, HasSubstr(c.message));
        // A refused reply must stop before the "Loaded replay" messages that a success logs.
        EXPECT_THAT(log, Not(HasSubstr("Loaded replay")));
    }
}
} // namespace
