// Accounts, the backend login with the script host's poll, signed scores and script error reports, against
// a real HTTP server playing the service, which reads every scrambled field back.

#include "online/accounts.h"

#include "core/app_flags.h"
#include "online/http_api.h"
#include "online/http_manager.h"
#include "online/http_request.h"
#include "online/script_error_report.h"
#include "script/engine_globals.h"
#include "script/script_host.h"
#include "script/service_urls.h"
#include "tests/online/service_reply_builder.h"
#include "tests/support/loopback_server.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "wire/scramble_keys.h"
#include "wire/string_scramble.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;

namespace
{

// Splits on '\n' and keeps empty pieces: "a\n\nb" gives {"a", "", "b"}, a trailing feed gives a
// final empty string, and "" gives one empty string.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    for (std::string::size_type end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

// True only for exactly eight lowercase hexadecimal digits.
bool IsHexField(const std::string& field)
{
    return field.size() == 8 && field.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The session key the login reply hands out; the signed score test expects it back as v1.
constexpr const char* kSessionKey = "k3y-of-16-bytes!";

// A game folder of the test's own with a script host over it, its HTTP registrations, a request manager
// and the service played by the loopback server.
class AccountsTest : public testing::Test
{
protected:
    // The login state lives in globals shared by every test, so each test starts logged out.
    AccountsTest()
    {
        g_user_uid = 0;
        g_logged_in = false;
        g_session_key.clear();
    }

    // Writes the script as the game's main.cpp, then builds the host over the shared request
    // manager and flags. The HTTP API is registered after SetupEngine and before Load, so the
    // script can compile against it.
    void StartHost(const std::string& script)
    {
        dir_.Write("content_src/scripts/as/main.cpp", script);
        host_ = std::make_unique<ScriptHost>(nullptr, nullptr, nullptr, nullptr, nullptr, &manager_, &flags_);
        host_->SetErrorReporter(std::make_unique<HttpScriptErrorReporter>(&manager_));
        host_->SetupEngine();
        RegisterHttpApi(host_->GetEngine());
        Log([&] { host_->Load(); });
        ASSERT_NE(host_->GetModule(), nullptr);
    }

    // Logic frames as the application runs them, until `done` or a deadline that only stops a hang.
    std::string RunFramesUntil(const std::function<bool()>& done)
    {
        // Each frame updates the request manager, then steps the host; the return value is
        // everything logged on the way.
        return Log(
            [&]
            {
                const auto deadline = std::chrono::steady_clock::now() + 20s;
                while (!done() && std::chrono::steady_clock::now() < deadline)
                {
                    manager_.Update();
                    if (host_)
                        host_->Step();
                    std::this_thread::sleep_for(1ms);
                }
            });
    }

    static std::string Log(const std::function<void()>& work)
    {
        testing::internal::CaptureStderr();
        work();
        return testing::internal::GetCapturedStderr();
    }

    // The backend login path: answers like the service once the scrambled text names the user.
    void ServeBackendLogin(std::atomic<int>& calls, int failFirst = 0)
    {
        server_.Route("/backend1/login_vorne_debug.php",
                      [&calls, failFirst](const ReceivedRequest& request)
                      {
                          const int call = ++calls;
                          // The login counts as signed right only when v0 decodes to the text
                          // expected for the posted name and urlenc is "true"; the first failFirst
                          // calls fail anyway.
                          const bool signedRight = BackendLoginText(request.Field("v0")) ==
                                                       ExpectedBackendLoginText(request.Field("name")) &&
                                                   request.Field("urlenc") == "true";
                          const bool ok = signedRight && call > failFirst;
                          return Reply{LoginReply(ok ? "1" : "0", 1, 4711, kSessionKey).bytes()};
                      });
    }

    TempDir dir_;
    ScopedWorkingDir cwd_{dir_.path()};
    // Points XDG_DATA_HOME inside the temporary folder.
    ScopedEnv dataHome_{"XDG_DATA_HOME", (dir_ / "data").c_str()};
    LoopbackServer server_;
    // server_ is declared first because its URL becomes the service URL variable.
    ScopedEnv serviceUrl_{kServiceUrlVariable, server_.Url().c_str()};
    qoHttpManager manager_;
    AppFlags flags_;
    // Declared last, so the host is destroyed before the request manager and flags it points at.
    std::unique_ptr<ScriptHost> host_;
};

TEST_F(AccountsTest, AScriptLogsInThenReadsAScoreList)
{
    ASSERT_TRUE(server_.ready());
    server_.Route("/gi/login.php",
                  [](const ReceivedRequest& request)
                  {
                      const bool known =
                          request.Field("username") == "alice" && request.Field("password") == "pw";
                      // Replies are a code with an optional message after an underscore; "0" is
                      // what the script then reports as "0 Success!".
                      return Reply{known ? "0" : "2_Wrong password"};
                  });
    std::atomic<int> logins{0};
    ServeBackendLogin(logins);
    // A score list of two entries.
    server_.Answer("/backend1/get_scores.php", ScoreList(2, 0, 0, 0).bytes());

    StartHost(R"(
qo_http_request@ login;
qo_http_request@ scores;
int stage = 0;
void main()
{
    if (stage == 0)
    {
        set_backend_index(1);
        @login = qo_http_request("unused");
        initialise_login_request(login, "alice", "pw");
        login.submit();
        stage = 1;
    }
    else if (stage == 1 && login.state == 1)
    {
        print("login " + login.parse_vorne_login() + " " + login.error_string + "\n");
        complete_vorne_login();
        stage = 2;
    }
    else if (stage == 2 && user_uid != 0)
    {
        @scores = qo_http_request("get_scores");
        scores.add_var("level", "downhill");
        scores.submit();
        stage = 3;
    }
    else if (stage == 3 && scores.get_state() == 1)
    {
        print("list " + scores.parse_score_list() + " " + scores.score_count_ss + "\n");
        http_score top;
        top = scores.get_score_at_ss(1);
        http_score copy = top;
        print("second " + copy.user_name + " " + copy.time + " " + copy.score1 + " " + copy.character_id + "\n");
        exit_game();
    }
}
)");
    // The script's exit_game sets the quit flag, which ends the frames.
    const std::string log = RunFramesUntil([&] { return flags_.quit.load(); });
    EXPECT_THAT(log, HasSubstr("login 0 Success!\n"));
    EXPECT_THAT(log, HasSubstr("LOGGED IN WITH USER ID 4711\n"));
    // parse_score_list returns 1 and the list holds two scores; the copied second entry keeps
    // every field.
    EXPECT_THAT(log, HasSubstr("list 1 2\nsecond player1 5001 4 40001\n"));
    EXPECT_EQ(g_user_uid, 4711u);
    EXPECT_TRUE(g_logged_in);
    EXPECT_EQ(g_session_key, kSessionKey);
    EXPECT_EQ(g_login_user_name, "alice");
    EXPECT_EQ(g_login_password, "pw");
    EXPECT_FALSE(host_->HasPendingLogin());

    const auto received = server_.Received();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].path, "/gi/login.php");
    // Exactly these form fields, in this order.
    EXPECT_THAT(received[0].FieldNames(), ElementsAre("password", "username"));
    EXPECT_EQ(received[1].path, "/backend1/login_vorne_debug.php");
    EXPECT_THAT(received[1].FieldNames(), ElementsAre("name", "urlenc", "v0"));
    EXPECT_EQ(received[1].Field("name"), "alice");
    EXPECT_EQ(received[2].path, "/backend1/get_scores.php");
    // A single backend login call, so nothing was retried.
    EXPECT_EQ(logins.load(), 1);
}

TEST_F(AccountsTest, RegisterAndGuestLoginFillTheirForms)
{
    ASSERT_TRUE(server_.ready());
    server_.Answer("/gi/register.php", "4_Name taken");
    std::atomic<int> logins{0};
    ServeBackendLogin(logins);
    StartHost(R"(
qo_http_request@ r;
int stage = 0;
void main()
{
    if (stage == 0)
    {
        set_backend_index(1);
        @r = qo_http_request("x");
        initialise_register_request(r, "bob", "hunter2", "bob@example.org");
        r.submit();
        stage = 1;
    }
    else if (stage == 1 && r.state == 1)
    {
        print("register " + r.parse_vorne_register() + " " + r.error_string + "\n");
        guest_login();
        stage = 2;
    }
    else if (stage == 2 && user_uid != 0)
        exit_game();
}
)");
    const std::string log = RunFramesUntil([&] { return flags_.quit.load(); });
    // The register reply "4_Name taken" parses into code 4 and its message.
    EXPECT_THAT(log, HasSubstr("register 4 Name taken\n"));
    // Guest login sends the name "guest" with an empty password.
    EXPECT_EQ(g_login_user_name, "guest");
    EXPECT_EQ(g_login_password, "");
    const auto received = server_.Received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].path, "/gi/register.php");
    EXPECT_THAT(received[0].FieldNames(), ElementsAre("email", "password", "username"));
    EXPECT_EQ(received[0].Field("email"), "bob@example.org");
    EXPECT_EQ(received[0].Field("password"), "hunter2");
    EXPECT_EQ(received[1].Field("name"), "guest");
}

// The poll reads the failed reply every frame and sends the same request again on the 301st.
TEST_F(AccountsTest, AFailedBackendLoginIsSentAgainUntilItSucceeds)
{
    ASSERT_TRUE(server_.ready());
    std::atomic<int> logins{0};
    // The first backend login call is answered with a failure.
    ServeBackendLogin(logins, 1);
    StartHost("void main() {}\n");
    g_backend_url = server_.Url() + "backend1/";
    g_login_user_name = "carol";
    // Called from C++ with the backend URL and user name set directly, as the script would
    // otherwise do.
    complete_vorne_login();
    ASSERT_TRUE(host_->HasPendingLogin());
    // Waits until the failed reply has been read and the retry countdown has begun below 300.
    RunFramesUntil([&] { return logins.load() == 1 && host_->LoginRetryCountdown() < 300; });
    EXPECT_FALSE(g_logged_in);
    const std::string log = RunFramesUntil([&] { return g_logged_in; });
    // One failure, then one retry that succeeds.
    EXPECT_EQ(logins.load(), 2);
    EXPECT_THAT(log, HasSubstr("Error logging user in!\n"));
    EXPECT_THAT(log, HasSubstr("LOGGED IN WITH USER ID 4711\n"));
    EXPECT_FALSE(host_->HasPendingLogin());
}

TEST_F(AccountsTest, SignedScoresReadBackWithTheSaltTheLoginKeyAndTheLevel)
{
    ASSERT_TRUE(server_.ready());
    const std::string level = "level identity 0f3a";
    struct Signed
    {
        std::vector<std::string> lines;
        std::string key;
        std::string replay;
    };
    std::vector<Signed> seen;
    // The route runs off the test thread, so appends to seen are locked.
    std::mutex seenLock;
    server_.Route("/backend1/submit_score.php",
                  [&](const ReceivedRequest& request)
                  {
                      // Peels the layers in turn: the level identity, then the key sent as v1,
                      // then the score salt.
                      std::string text = DecryptString(request.Field("v0"), level);
                      text = DecryptString(text, request.Field("v1"));
                      text = DecryptString(text, kScoreSalt);
                      std::lock_guard<std::mutex> guard(seenLock);
                      seen.push_back({Lines(text), request.Field("v1"), request.Field("replay")});
                      return Reply{"0"};
                  });
    g_session_key = kSessionKey;
    auto* request = new qo_http_request(&manager_);
    request->SetUrl(server_.Url() + "backend1/submit_score.php");
    // Ten bytes with a zero byte inside, so the length is given explicitly.
    const std::string replay("VX_RPL1\0\x01\xff", 10);
    request->AddVarData("replay", replay.data(), static_cast<uint32_t>(replay.size()));
    request->add_var("user", "4711");
    request->add_var("character", "2");
    request->add_var("level", "downhill");
    request->add_var("score1", "4");
    request->add_var("score2", "3");
    request->add_var("time", "98765");
    request->AddSignedScore(level);
    request->submit();
    // State leaves 0 once the reply has come back.
    RunFramesUntil([&] { return request->get_state() != 0; });
    request->Release();

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].key, kSessionKey);
    EXPECT_EQ(seen[0].replay, replay);
    const std::vector<std::string>& lines = seen[0].lines;
    // Six pairs, one per field in the order added: an eight-digit hex line, then the value.
    ASSERT_EQ(lines.size(), 12u);
    const char* values[] = {"4711", "2", "downhill", "4", "3", "98765"};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_TRUE(IsHexField(lines[2 * i])) << lines[2 * i];
        EXPECT_EQ(lines[2 * i + 1], values[i]);
    }
}

TEST_F(AccountsTest, WithoutALoginKeyTheSignatureIsEmpty)
{
    g_session_key.clear();
    auto* request = new qo_http_request(&manager_);
    request->add_var("user", "1");
    request->AddSignedScore("level");
    // Without a session key, no signature fields carry text.
    EXPECT_EQ(request->VarText("v0"), "");
    EXPECT_EQ(request->VarText("v1"), "");
    request->Release();
}

TEST_F(AccountsTest, AScriptExceptionIsReportedToTheTrackingPath)
{
    ASSERT_TRUE(server_.ready());
    server_.Answer("/tracking/add_error_script.php", "ignored");
    StartHost(R"(
void main()
{
    set_tracking_version(7);
    array<int> empty;
    empty[3] = 1;
}
)");
    // Waits until the report was answered and no request is still active.
    RunFramesUntil([&] { return server_.RepliesSent() >= 1 && manager_.ActiveCount() == 0; });
    const auto received = server_.Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].path, "/tracking/add_error_script.php");
    EXPECT_THAT(received[0].FieldNames(), ElementsAre("callstack", "description", "version"));
    EXPECT_EQ(received[0].Field("description"), "Index out of bounds");
    EXPECT_THAT(received[0].Field("callstack"), HasSubstr("void main() main.cpp : 6, "));
    EXPECT_EQ(received[0].Field("version"), "7");
}

TEST(Passwords, AreStoredWithThePadAndComeBackWithoutIt)
{
    const std::string stored = encrypt_password("secret");
    // The stored form is the six password characters plus a 16-character pad.
    EXPECT_EQ(stored.size(), 6u + 16u);
    EXPECT_EQ(decrypt_password(stored), "secret");

    // An empty password scrambles the pad alone.
    EXPECT_EQ(encrypt_password(""), EncryptString(kPasswordPad, kPasswordKey));
    EXPECT_EQ(decrypt_password(encrypt_password("")), "");

    // Input shorter than the 16-character pad, including empty input, decrypts to an empty
    // password.
    EXPECT_EQ(decrypt_password(""), "");
    EXPECT_EQ(decrypt_password(std::string(15, 'x')), "");
}
} // namespace
