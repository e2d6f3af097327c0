// The game against the real service: a script registers, logs in, reads its score list, and its exception
// is kept as a script error report; a level that one game uploads comes back through a "ravelwick://" URL.

#include "service/sqlite_db.h"
#include "tests/online/level_file_fixture.h"
#include "tests/service/service_fixture.h"
#include "tests/support/game_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace
{
// main() is called again and again, and stage advances only once the pending request's state is 1.
// Register, a wrong-password login, the right login, completing the login, and a score query for
// the new uid therefore happen strictly one after another. Stage 6 indexes an empty array, so the
// script fails with the error the test later finds stored among the reports.
constexpr const char* kMainScript = R"(
qo_http_request@ r;
int stage = 0;
void initialise()
{
    set_backend_index(1);
    set_tracking_version(3);
}
void main()
{
    if (stage == 0)
    {
        @r = qo_http_request("unused");
        initialise_register_request(r, "player one", "pw1", "one@example.org");
        r.submit();
        stage = 1;
    }
    else if (stage == 1 && r.state == 1)
    {
        print("service: register " + r.parse_vorne_register() + " " + r.error_string + "\n");
        @r = qo_http_request("unused");
        initialise_login_request(r, "player one", "pw2");
        r.submit();
        stage = 2;
    }
    else if (stage == 2 && r.state == 1)
    {
        print("service: wrong login " + r.parse_vorne_login() + " " + r.error_string + "\n");
        @r = qo_http_request("unused");
        initialise_login_request(r, "player one", "pw1");
        r.submit();
        stage = 3;
    }
    else if (stage == 3 && r.state == 1)
    {
        print("service: login " + r.parse_vorne_login() + "\n");
        complete_vorne_login();
        stage = 4;
    }
    else if (stage == 4 && get_user_uid() != 0)
    {
        @r = qo_http_request("get_scores");
        r.add_var("level", "downhill");
        r.add_var("user", "" + get_user_uid());
        r.submit();
        stage = 5;
    }
    else if (stage == 5 && r.state == 1)
    {
        print("service: list " + r.parse_score_list() + " " + r.score_count_total + " " + r.rank_ss + "\n");
        stage = 6;
    }
    else if (stage == 6)
    {
        array<int> none;
        none[1] = 2;
    }
}
void draw() {}
)";

// Uploads the level source "mine" as "Shared Hills" once. On every call it then checks for level
// requests and prints any non-zero status with the count left and the level's name; the test waits
// for these lines.
constexpr const char* kSharingScript = R"(
bool uploaded = false;
void initialise()
{
    print("script: initialise\n");
}
void main()
{
    if (!uploaded)
    {
        print("script: upload " + upload_level("mine", "Shared Hills", 1, false) + "\n");
        uploaded = true;
    }
    uint left = check_level_requests();
    if (level_request_status != 0)
        print("script: level " + level_request_status + " " + left + " [" + level_request_name + "]\n");
}
void draw() {}
)";

class ServiceGameTest : public ServiceFixture
{
};

// The game runs under a virtual X display, with the service URL passed in its environment. The
// test waits for the service to hold a script error, which comes from the script's final stage,
// then stops the game and checks what it printed.
TEST_F(ServiceGameTest, AScriptRegistersLogsInReadsScoresAndItsErrorIsKept)
{
    Xvfb xvfb("1280x1024x24");
    ASSERT_TRUE(xvfb.ready()) << xvfb.error();
    GameFolder folder;
    folder.CopyFromRepo("content/shaders");
    folder.Write("content_src/scripts/source/main.cpp", kMainScript);
    GameRun game(folder, xvfb, {"RAVELWICK_SERVICE_URL=" + Url("/")});

    // Polls the store every 20 ms for up to 60 seconds. If time runs out, the game is still
    // stopped and the missing lines fail the checks below.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (server_->Store().ScriptErrorCount() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const ProcessResult result = game.Stop();
    const std::string output = result.output;
    EXPECT_EQ(result.exitCode, 0) << output;

    EXPECT_THAT(output, HasSubstr("service: register 0 Success!\n"));
    EXPECT_THAT(output, HasSubstr("service: wrong login 4 Wrong user name or password.\n"));
    EXPECT_THAT(output, HasSubstr("service: login 0\n"));
    const auto account = server_->Store().FindAccount("player one");
    ASSERT_TRUE(account);
    // The engine's own log line must name the id that the service gave the account.
    EXPECT_THAT(output, HasSubstr("LOGGED IN WITH USER ID " + std::to_string(account->id) + "\n"));
    // parse_score_list returned 1, with a total of 0 scores and a rank of 0, since the script
    // submitted nothing.
    EXPECT_THAT(output, HasSubstr("service: list 1 0 0\n"));

    StopService();
    SqliteDatabase db;
    ASSERT_TRUE(db.Open((data_ / "service" / ServiceStore::kFileName).string()));
    // The session made by the login is kept with a 16-character key.
    SqliteStatement session(db, "SELECT length(key) FROM sessions WHERE account_id = ?1");
    session.Bind(1, int64_t{account->id});
    ASSERT_TRUE(session.Step());
    EXPECT_EQ(session.Integer(0), 16);
    // The version column must hold the 3 the script passed to set_tracking_version, and the
    // callstack must name main() in main.cpp.
    SqliteStatement reports(db, "SELECT description, callstack, version FROM script_errors");
    ASSERT_TRUE(reports.Step()) << output;
    EXPECT_EQ(reports.Bytes(0), "Index out of bounds");
    EXPECT_THAT(reports.Bytes(1), HasSubstr("void main() main.cpp : "));
    EXPECT_EQ(reports.Integer(2), 3);
}

// Two game processes share one folder and data home. The first uploads a level and its local copy
// is deleted. After a second game started with an install URL exits, the first game's script
// reports the level and the file is back.
TEST_F(ServiceGameTest, ALevelOneGameUploadsIsDownloadedThroughItsUrl)
{
    using namespace std::chrono_literals;
    Xvfb xvfb("1280x800x24");
    ASSERT_TRUE(xvfb.ready()) << xvfb.error();
    GameFolder folder;
    folder.CopyFromRepo("content/shaders");
    folder.Write("content_src/scripts/source/main.cpp", kSharingScript);
    // A whole level: the game keeps no download that is not one.
    const std::string level = TwoBlockLevelFile();
    folder.Write("data/Ravelwick/user/level_src/mine", level);
    // A download is stored under the shared name and its id, which is 1 for the first upload to a
    // fresh service.
    const auto downloaded = folder.root() / "data/Ravelwick/user/levels/Shared Hills-1";
    // XDG_DATA_HOME points the game's user data into the test folder, where the level source was
    // written and where the download is looked for.
    const std::vector<std::string> env = {"XDG_DATA_HOME=" + (folder.root() / "data").string(),
                                          "RAVELWICK_SERVICE_URL=" + Url("/")};

    GameRun first(folder, xvfb, env);
    ASSERT_TRUE(first.process().WaitForOutput("script: upload 0\n", 60s)) << first.Output();
    // The upload keeps a copy among the downloads; the URL must bring the level back from the service.
    EXPECT_EQ(TempDir::Read(downloaded), level);
    // Removing the copy means the later equality can only hold if the level was fetched again.
    std::filesystem::remove(downloaded);

    GameRun second(folder, xvfb, env, {"ravelwick://install/1/Shared Hills"});
    EXPECT_EQ(second.Wait(30s).exitCode, 0);
    // Status 1, no requests left, and the name with its id appended.
    ASSERT_TRUE(first.process().WaitForOutput("script: level 1 0 [Shared Hills-1]\n", 30s)) << first.Output();
    EXPECT_EQ(TempDir::Read(downloaded), level);
    const ProcessResult ended = first.Stop();
    EXPECT_EQ(ended.exitCode, 0) << ended.output;
}
} // namespace
