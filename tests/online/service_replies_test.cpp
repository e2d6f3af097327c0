// The reply parsers on replies served by a real HTTP server, as the service would send them.

#include "online/accounts.h"
#include "online/http_manager.h"
#include "online/http_request.h"
#include "tests/online/service_reply_builder.h"
#include "tests/support/loopback_server.h"
#include "wire/scramble_keys.h"
#include "wire/string_scramble.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using testing::HasSubstr;

namespace
{
// Every reply is served on one path and set per fetch; each request stays in held_ so it outlives
// the test body and is released at teardown.
class ServiceRepliesTest : public testing::Test
{
protected:
    // A request whose transfer brought `body`.
    qo_http_request* Fetch(const std::string& body)
    {
        server_.Answer("/reply.php", body);
        auto* request = new qo_http_request(&manager_);
        held_.emplace_back(request);
        request->SetUrl(server_.Url() + "reply.php");
        request->submit();
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (request->get_state() == 0 && std::chrono::steady_clock::now() < deadline)
        {
            manager_.Update();
            std::this_thread::sleep_for(1ms);
        }
        // Matching the reply size to the body shows the transfer brought the whole reply before
        // any parser reads it.
        EXPECT_EQ(request->ResponseSize(), body.size());
        return request;
    }

    // Runs work with stderr captured and returns what it wrote, since the parsers report failures
    // there.
    static std::string Log(const std::function<void()>& work)
    {
        testing::internal::CaptureStderr();
        work();
        return testing::internal::GetCapturedStderr();
    }

    // Deleter for held_: requests are given back through Release rather than deleted.
    struct Release
    {
        void operator()(qo_http_request* request) const { request->Release(); }
    };
    LoopbackServer server_;
    qoHttpManager manager_;
    std::vector<std::unique_ptr<qo_http_request, Release>> held_;
};

TEST_F(ServiceRepliesTest, TextRepliesGiveTheirCodeAndMessage)
{
    // A reply is a code, optionally followed by "_" and a message. "0" and "0_..." both mean
    // success with the fixed "Success!", "3_..." gives 3 with its text, and "5_" with no text
    // falls back to the connection message. "12" is not read as code 12; like an empty or
    // non-digit reply it gives 1.
    struct Case
    {
        std::string reply;
        uint32_t code;
        std::string message;
    } cases[] = {
        {"", 1, "Error connecting to server."},   {"0", 0, "Success!"},
        {"0_anything at all", 0, "Success!"},     {"3_Name already taken", 3, "Name already taken"},
        {"5_", 5, "Error connecting to server."}, {"x", 1, "Error connecting to server."},
        {"12", 1, "Error connecting to server."},
    };
    for (const Case& c : cases)
    {
        qo_http_request* request = Fetch(c.reply);
        EXPECT_EQ(request->parse_vorne_login(), c.code) << c.reply;
        EXPECT_EQ(request->get_error_string(), c.message) << c.reply;
        // A registration reply is read by the same rules, giving the same code for the same reply.
        EXPECT_EQ(request->parse_vorne_register(), c.code) << c.reply;
    }
}

TEST_F(ServiceRepliesTest, ScoreListsAreReadListAfterList)
{
    // Four lists in reply order, ss, ss_user, speed and speed_user, with 2, 1, 0 and 3 entries;
    // the builder numbers entries across all lists, so the six are player0 to player5.
    qo_http_request* request = Fetch(ScoreList(2, 1, 0, 3).bytes());
    ASSERT_EQ(request->parse_score_list(), 1u);
    EXPECT_EQ(request->get_score_count_ss(), 2u);
    EXPECT_EQ(request->get_score_count_ss_user(), 1u);
    EXPECT_EQ(request->get_score_count_speed(), 0u);
    EXPECT_EQ(request->get_score_count_speed_user(), 3u);
    EXPECT_EQ(request->get_rank_ss(), 7u);
    EXPECT_EQ(request->get_rank_speed(), 9u);
    EXPECT_EQ(request->get_score_count_total(), 1234u);

    // speed_user begins after 2 + 1 + 0 entries, so its first is the fourth overall: player3, rank
    // 4, with ids ending in 3.
    const http_score fourth = request->get_score_at_speed_user(0);
    EXPECT_EQ(fourth.score_uid, 103u);
    EXPECT_EQ(fourth.user_name, "player3");
    EXPECT_EQ(fourth.rank, 4u);
    EXPECT_EQ(fourth.user_uid, 203u);
    EXPECT_EQ(fourth.replay_uid, 303u);
    EXPECT_EQ(fourth.character_id, 40003u);
    EXPECT_EQ(fourth.score2, 3);
    EXPECT_EQ(fourth.score1, 4);
    EXPECT_EQ(fourth.time, 5003u);
    // ss_user holds only the third entry, player2.
    EXPECT_EQ(request->get_score_at_ss_user(0).user_name, "player2");
    // No list bound: past the end of one list is the next list.
    EXPECT_EQ(request->get_score_at_ss(2).user_name, "player2");
    // speed_user index 2 is entry 3 + 2 = 5, player5, the last of the six.
    EXPECT_EQ(request->get_score_at_speed_user(2).user_name, "player5");
    // Past every list: an empty entry.
    const http_score none = request->get_score_at_speed_user(3);
    EXPECT_EQ(none.user_name, "");
    EXPECT_EQ(none.score_uid, 0u);
}

TEST_F(ServiceRepliesTest, RefusedScoreListsLeaveNoListBehind)
{
    ServiceReply badName;
    // A header with one ss entry, followed by an entry whose name is 33 bytes, a length the parser
    // refuses.
    badName.Text("VX_GSC").Text("1").U32(2).U16(1).U16(0).U16(0).U16(0).U32(1).U32(1).U32(1);
    AddScoreEntry(badName, {1, std::string(33, 'n'), 1, 1, 1, 1, 1, 1, 1});
    const std::string whole = ScoreList(2, 0, 0, 1).bytes();
    struct Case
    {
        const char* what;
        std::string reply;
        std::string message; // "" leaves the message as it was
        std::string log;
    } cases[] = {
        {"empty", "", "Error loading score list.", ""},
        {"wrong magic", "VX_LGN1junk", "Invalid score data.", "VX_LGN1junk"},
        {"status", "VX_GSC0no database", "Database error retrieving scores.", "VX_GSC0no database"},
        {"version", ScoreList(1, 0, 0, 0, 3).bytes(), "", "Version doesn't match server.3\n"},
        {"name of 33 bytes", badName.bytes(), "", "Error parsing scores.\n"},
        {"cut inside the last entry", whole.substr(0, whole.size() - 3), "", "Error parsing scores.\n"},
        {"cut inside the counts", whole.substr(0, 16), "", "Error parsing scores.\n"},
        {"counts beyond the reply", ScoreList(2, 0, 0, 0).bytes().substr(0, 27) + std::string(40, '\0'), "",
         "Error parsing scores.\n"},
    };
    for (const Case& c : cases)
    {
        // Each case first parses a good list with one entry per list, so a refusal can be seen to
        // clear what that parse left.
        qo_http_request* request = Fetch(ScoreList(1, 1, 1, 1).bytes());
        ASSERT_EQ(request->parse_score_list(), 1u);
        request->add_var("again", "1");
        // The same request, now bringing the bad reply; the message of the last parse stands.
        server_.Answer("/reply.php", c.reply);
        // Parsing the old reply as a login sets some message first; cases whose expected message
        // is empty require that message to remain.
        request->parse_vorne_login();
        const std::string before = request->get_error_string();
        request->submit();
        while (request->get_state() == 0)
        {
            manager_.Update();
            std::this_thread::sleep_for(1ms);
        }
        // Starts at 1, so only a parse that reports failure passes.
        uint32_t result = 1;
        const std::string log = Log([&] { result = request->parse_score_list(); });
        EXPECT_EQ(result, 0u) << c.what;
        EXPECT_EQ(request->get_error_string(), c.message.empty() ? before : c.message) << c.what;
        EXPECT_THAT(log, HasSubstr(c.log)) << c.what;
        EXPECT_EQ(request->get_score_count_ss() + request->get_score_count_ss_user() +
                      request->get_score_count_speed() + request->get_score_count_speed_user(),
                  0u)
            << c.what;
        EXPECT_EQ(request->get_rank_ss(), 0u) << c.what;
        // The total from the good parse survives a refused one, while counts, ranks and entries
        // are cleared.
        EXPECT_EQ(request->get_score_count_total(), 1234u) << c.what;
        EXPECT_EQ(request->get_score_at_ss(0).user_name, "") << c.what;
    }
}

TEST_F(ServiceRepliesTest, ALoginReplyGivesTheUserIdAndTheLoginKey)
{
    const std::string key = "session-key-0001";
    // The error string must carry the login key encrypted with kLoginDataKey, computed here the
    // same way for comparison.
    const std::string token = EncryptString(key, kLoginDataKey);
    // Cleared first, so a match afterwards can only come from this parse.
    g_session_key.clear();
    qo_http_request* request = Fetch(LoginReply("1", 1, 4242, key).bytes());
    EXPECT_EQ(request->ParseLoginData(), 1u);
    EXPECT_EQ(request->UserId(), 4242u);
    EXPECT_EQ(g_session_key, key);
    EXPECT_EQ(request->get_error_string(), token);
}

TEST_F(ServiceRepliesTest, RefusedLoginRepliesLeaveTheLoginKeyAlone)
{
    const std::string key = "session-key-0001";
    const std::string good = LoginReply("1", 1, 4242, key).bytes();
    struct Case
    {
        const char* what;
        std::string reply;
        std::string log;
    } cases[] = {
        {"empty", "", ""},
        {"status 0", LoginReply("0", 1, 4242, key).bytes(), "Error logging user in!\n"},
        {"wrong magic", "VX_GSC1", "Invalid login data!\n"},
        {"version", LoginReply("1", 2, 4242, key).bytes(), "Login data version does not match!\n2\n"},
        {"cut inside the token", good.substr(0, good.size() - 1), "Invalid login data!\n"},
    };
    for (const Case& c : cases)
    {
        // A marker value that any write by a refused parse would replace.
        g_session_key = "unchanged";
        qo_http_request* request = Fetch(c.reply);
        uint32_t result = 1;
        const std::string log = Log([&] { result = request->ParseLoginData(); });
        EXPECT_EQ(result, 0u) << c.what;
        EXPECT_EQ(g_session_key, "unchanged") << c.what;
        // A refused login leaves the user id at 0 on a fresh request.
        EXPECT_EQ(request->UserId(), 0u) << c.what;
        EXPECT_THAT(log, HasSubstr(c.log)) << c.what;
    }
}

TEST_F(ServiceRepliesTest, AServedReplayIsHandedOverWhole)
{
    ServiceReply replay;
    // Header and status go in as "VX_RPL" and "2", seven bytes in all, then a 16-bit name length
    // of 5, the name, and the file.
    replay.Text("VX_RPL").Text("2").U16(5).Text("alice").Text("VX_RPL1").U16(1);
    qo_http_request* request = Fetch(replay.bytes());
    const std::string log = Log([&] { EXPECT_TRUE(request->ParseReplay()); });
    EXPECT_EQ(log, "Replay parsed successfully\n");
    ASSERT_NE(request->ReplayData(), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(request->ReplayData()), request->ReplaySize()),
              replay.bytes());
    EXPECT_EQ(request->ReplayUserName(), "alice");
    // 7 header bytes + 2 length bytes + 5 name bytes put the file at offset 14.
    EXPECT_EQ(request->ReplayFileOffset(), 14u);

    // A new transfer takes the view away with the old reply.
    request->submit();
    EXPECT_EQ(request->ReplayData(), nullptr);
    EXPECT_EQ(request->ReplaySize(), 0u);
    EXPECT_EQ(request->ReplayUserName(), "");

    // A user name longer than 254 bytes is read as 255.
    ServiceReply longName;
    longName.Text("VX_RPL2").U16(300).Text(std::string(300, 'n')).Text("VX_RPL1");
    qo_http_request* named = Fetch(longName.bytes());
    Log([&] { EXPECT_TRUE(named->ParseReplay()); });
    EXPECT_EQ(named->ReplayUserName(), std::string(255, 'n'));
    // The offset follows the 255 bytes kept, 9 + 255 = 264, not the 300 the reply declared.
    EXPECT_EQ(named->ReplayFileOffset(), 9u + 255u);

    struct Case
    {
        std::string reply;
        std::string log;
    } cases[] = {
        {"", "Replay data size = 0\n"},
        {"VX_RPL1rest", "Error retrieving replay!\nVX_RPL1rest"},
        {"VX_LVL2rest", "Invalid replay data!\nVX_LVL2rest"},
        {"VX_R", "Invalid replay data!\nVX_R"},
        // Cut inside the user name; the log shows the reply up to its first zero byte.
        {std::string("VX_RPL2\x05\x00", 9) + "ali", "Invalid replay data!\nVX_RPL2\x05"},
    };
    // Each refused reply must leave no view of the data, whatever stage refused it.
    for (const Case& c : cases)
    {
        qo_http_request* refused = Fetch(c.reply);
        bool result = true;
        // The whole log is compared: a refusal logs its message and then the reply text itself.
        EXPECT_EQ(Log([&] { result = refused->ParseReplay(); }), c.log);
        EXPECT_FALSE(result);
        EXPECT_EQ(refused->ReplayData(), nullptr);
        EXPECT_EQ(refused->ReplaySize(), 0u);
    }
}
} // namespace
