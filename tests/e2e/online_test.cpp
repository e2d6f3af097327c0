// The game against a service played by a loopback server: a script registers, logs in, reads a score list,
// and a script exception is reported to the tracking path.

#include "online/accounts.h"
#include "tests/online/service_reply_builder.h"
#include "tests/support/game_run.h"
#include "tests/support/loopback_server.h"
#include "wire/string_scramble.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;

namespace
{
// The script moves on one stage per finished step. It submits the login, waits until that
// request's state reads 1, and completes the backend login. It then waits for a nonzero user id
// and asks for the score list of one level. At stage 4 it writes to index 1 of an empty array,
// which ends the script with an exception.
constexpr const char* kMainScript = R"(
qo_http_request@ login;
qo_http_request@ scores;
int stage = 0;
void initialise()
{
    set_backend_index(2);
    set_tracking_version(12);
}
void main()
{
    if (stage == 0)
    {
        @login = qo_http_request("unused");
        initialise_login_request(login, "alice", "open sesame");
        login.submit();
        stage = 1;
    }
    else if (stage == 1 && login.state == 1)
    {
        print("online: login " + login.parse_vorne_login() + " " + login.error_string + "\n");
        complete_vorne_login();
        stage = 2;
    }
    else if (stage == 2 && get_user_uid() != 0)
    {
        print("online: user " + get_user_uid() + "\n");
        @scores = qo_http_request("get_scores");
        scores.add_var("level", "downhill");
        scores.submit();
        stage = 3;
    }
    else if (stage == 3 && scores.state == 1)
    {
        print("online: list " + scores.parse_score_list() + " " + scores.score_count_ss + "\n");
        http_score best = scores.get_score_at_ss(0);
        print("online: best " + best.user_name + " " + best.time + "\n");
        stage = 4;
    }
    else if (stage == 4)
    {
        array<int> none;
        none[1] = 2;
    }
}
void draw() {}
)";

} // namespace

TEST(Online, TheGameLogsInReadsScoresAndReportsAScriptException)
{
    LoopbackServer server;
    ASSERT_TRUE(server.ready());
    // The first login path accepts only this user and password and answers with the bare text 0.
    // Any other pair gets an error prefixed with 2_.
    server.Route("/gi/login.php",
                 [](const ReceivedRequest& request)
                 {
                     const bool known =
                         request.Field("username") == "alice" && request.Field("password") == "open sesame";
                     return Reply{known ? "0" : "2_Wrong password"};
                 });
    // The backend login compares the text BackendLoginText takes from the v0 field with the text
    // expected for this user. Its reply carries user id 31337, which the output checks further
    // down.
    server.Route("/backend2/login_vorne_debug.php",
                 [](const ReceivedRequest& request)
                 {
                     const bool ok =
                         BackendLoginText(request.Field("v0")) == ExpectedBackendLoginText("alice");
                     return Reply{LoginReply(ok ? "1" : "0", 1, 31337, "0123456789abcdef").bytes()};
                 });
    // The list is expected in the output as 3 entries, the best being player0 with time 5000.
    server.Answer("/backend2/get_scores.php", ScoreList(3, 0, 0, 0).bytes());
    // The report's reply is held back, so the game ends with that transfer still running.
    server.Answer("/tracking/add_error_script.php", "", 200, 60s);

    Xvfb xvfb("1280x1024x24");
    ASSERT_TRUE(xvfb.ready()) << xvfb.error();
    GameFolder folder;
    folder.CopyFromRepo("content/shaders");
    folder.Write("content_src/scripts/source/main.cpp", kMainScript);
    GameRun game(folder, xvfb, {"RAVELWICK_SERVICE_URL=" + server.Url()});
    // Four requests are the two logins, the scores and the error report. Waiting for all four
    // means the exception has been reported before the game is stopped.
    ASSERT_TRUE(server.WaitForRequests(4, 60s)) << game.Output();
    const ProcessResult result = game.Stop();
    const std::string output = result.output;
    EXPECT_TRUE(result.exited) << output;
    EXPECT_EQ(result.exitCode, 0) << output;
    // Only three replies go out, because the tracking reply is held for 60 s. The game must still
    // exit with 0 while that transfer is open.
    EXPECT_EQ(server.RepliesSent(), 3u);

    EXPECT_THAT(output, HasSubstr("online: login 0 Success!\n"));
    EXPECT_THAT(output, HasSubstr("LOGGED IN WITH USER ID 31337\n"));
    EXPECT_THAT(output, HasSubstr("online: user 31337\n"));
    EXPECT_THAT(output, HasSubstr("online: list 1 3\nonline: best player0 5000\n"));
    EXPECT_THAT(output, HasSubstr("The script ended with an exception."));

    const auto received = server.Received();
    ASSERT_EQ(received.size(), 4u) << output;
    EXPECT_EQ(received[0].path, "/gi/login.php");
    EXPECT_EQ(received[1].path, "/backend2/login_vorne_debug.php");
    EXPECT_EQ(received[2].path, "/backend2/get_scores.php");
    // The level name the script added with add_var arrives as a field of the scores request.
    EXPECT_EQ(received[2].Field("level"), "downhill");
    EXPECT_EQ(received[3].path, "/tracking/add_error_script.php");
    // The report has exactly these three fields in this order: a call stack naming main, the
    // exception text, and the version set by set_tracking_version(12).
    EXPECT_THAT(received[3].FieldNames(), ElementsAre("callstack", "description", "version"));
    EXPECT_EQ(received[3].Field("description"), "Index out of bounds");
    EXPECT_THAT(received[3].Field("callstack"), HasSubstr("void main() main.cpp : "));
    EXPECT_EQ(received[3].Field("version"), "12");
}
