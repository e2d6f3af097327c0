// Uploads of the user's own levels to a real HTTP server on 127.0.0.1, and the tokens that tie them to the
// upload page.

#include "online/http_manager.h"
#include "online/level_requests.h"
#include "online/level_sharing_api.h"
#include "online/level_upload.h"
#include "online/random_token.h"
#include "script/service_urls.h"
#include "tests/support/loopback_server.h"
#include "tests/support/recorded_program.h"
#include "tests/support/scoped_env.h"
#include "tests/support/script_test_engine.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using testing::HasSubstr;

namespace
{
// The 62 characters a token may use: digits, then upper- and lowercase letters; find_first_not_of
// against this string shows a token uses nothing else.
constexpr const char* kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Level bytes holding a zero byte, a CR LF, bytes above 0x7f and a run shaped like a multipart
// boundary, so a byte-for-byte match on the server shows the upload kept them all; the explicit
// length keeps the zero byte from ending the string.
const std::string kLevelFile("VX_LVL\0\x01\r\n\xff--boundary\x80", 21);

// Each test gets its own loopback server and home directory. The two ScopedEnv members point the
// data home and the service URL at them, and depend on being declared after home_ and server_,
// since members are built in declaration order and torn down in reverse.
class LevelUploadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test before its body runs if the server could not start.
        ASSERT_TRUE(server_.ready());
        // Source levels live under level_src, and the name "my level" has a space that the tests
        // follow through to the download name.
        home_.Write("Ravelwick/user/level_src/my level", kLevelFile);
    }

    // An accepted upload is copied here, under the name that follows "0_" in the service's reply.
    std::filesystem::path Downloaded(const std::string& name) const
    {
        return home_ / "Ravelwick/user/levels" / name;
    }

    LoopbackServer server_;
    TempDir home_;
    ScopedEnv dataHome_{"XDG_DATA_HOME", home_.path().c_str()};
    ScopedEnv service_{kServiceUrlVariable, server_.Url().c_str()};
    qoHttpManager manager_;
};
} // namespace

TEST_F(LevelUploadTest, AnAcceptedUploadIsCopiedToTheDownloadsAndOpensItsPage)
{
    // The "0_" reply accepts the upload and names its copy "my level-77"; both uploads in this
    // test get the same reply.
    server_.Answer("/gi/uploaderBackend.php", "0_my level-77");
    // Records starts of xdg-open instead of running it, so the test can see which page would have
    // opened.
    RecordedProgram opener("xdg-open");
    LevelRequests requests(&manager_);
    ScriptLevelSharing sharing(requests);
    ScriptTestEngine script([&sharing](AngelScript::asIScriptEngine* engine)
                            { SetLevelSharing(engine, &sharing); });
    // The script functions must have registered without any message before the script is worth
    // running.
    ASSERT_EQ(script.registrationMessages(), "");
    // Two uploads from a script: type 3 without opening the page, then the largest 32-bit type
    // with it. Each returns 0 on acceptance, so the joined result reads "0 0".
    EXPECT_EQ(script.Text(R"(
        string test()
        {
            return "" + upload_level("my level", "My Level", 3, false) + " " +
                   upload_level("my level", "My Level", 4294967295, true);
        }
    )"),
              "0 0");

    const std::vector<ReceivedRequest> received = server_.Received();
    ASSERT_EQ(received.size(), 2u);
    // The later request is the one that asked for its page, so its token is the one the opened URL
    // must carry.
    const ReceivedRequest& upload = received[1];
    EXPECT_EQ(upload.path, "/gi/uploaderBackend.php");
    EXPECT_EQ(upload.FieldNames(), (std::vector<std::string>{"data", "name", "token", "type"}));
    EXPECT_EQ(upload.Field("data"), kLevelFile);
    EXPECT_EQ(upload.Field("name"), "My Level");
    EXPECT_EQ(received[0].Field("type"), "3");
    EXPECT_EQ(upload.Field("type"), "4294967295");
    const std::string token = upload.Field("token");
    EXPECT_EQ(token.size(), 16u);
    EXPECT_EQ(token.find_first_not_of(kAlphabet), std::string::npos) << token;
    // Each upload draws its own token.
    EXPECT_NE(received[0].Field("token"), token);

    EXPECT_EQ(TempDir::Read(Downloaded("my level-77")), kLevelFile);
    // Only the second upload asked for its page.
    EXPECT_EQ(opener.WaitForStarts(2, 2s),
              std::vector<std::string>{"[" + server_.Url() + "gi/uploader.php?token=" + token + "]"});
}

TEST_F(LevelUploadTest, RefusedUploadsAndUnreadableLevelsGiveMinusOne)
{
    // A hidden file and a folder sit beside the real level, so these cases are refused for their
    // name or their kind of path, not for a missing file.
    home_.Write("Ravelwick/user/level_src/.hidden", kLevelFile);
    std::filesystem::create_directories(home_ / "Ravelwick/user/level_src/a folder");
    const struct
    {
        const char* file;
        Reply reply;
        bool sent;
        const char* logged;
    } cases[] = {
        {"my level", Reply{"2_That is not a level file."}, true, "2_That is not a level file.\n"},
        // An error page is no acceptance, whatever it says.
        {"my level", Reply{"0_error-page", 500}, true, "0_error-page\n"},
        {"my level", Reply{"", 200}, true, "The level upload got no reply\n"},
        {"missing", Reply{}, false, "Could not read the level missing to upload\n"},
        {"a folder", Reply{}, false, "Could not read the level a folder to upload\n"},
        {"../level_src/my level", Reply{}, false, "Refused to upload the level \"../level_src/my level\"\n"},
        {".hidden", Reply{}, false, "Refused to upload the level \".hidden\"\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        // Cases that never reach the server still set a reply, which simply goes unused.
        server_.Answer("/gi/uploaderBackend.php", c.reply.body, c.reply.status);
        // Counting requests before and after the call tells whether the case reached the server at
        // all.
        const size_t before = server_.Received().size();
        testing::internal::CaptureStderr();
        EXPECT_EQ(UploadLevel(&manager_, c.file, "name", 1, false), -1);
        EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr(c.logged));
        EXPECT_EQ(server_.Received().size(), before + (c.sent ? 1 : 0));
    }
    // The 500 reply named "error-page", yet no copy may come from it.
    EXPECT_FALSE(std::filesystem::exists(home_ / "Ravelwick/user/levels/error-page"));
}

TEST_F(LevelUploadTest, AReplyNamingAFileOutsideTheDownloadsIsNotCopied)
{
    // Resolved under levels, "../escaped" would land in the user folder beside it, which the last
    // check looks at.
    server_.Answer("/gi/uploaderBackend.php", "0_../escaped");
    testing::internal::CaptureStderr();
    // The service took the level; only the local copy is refused.
    EXPECT_EQ(UploadLevel(&manager_, "my level", "name", 1, false), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error copying file to downloads\n");
    EXPECT_FALSE(std::filesystem::exists(home_ / "Ravelwick/user/escaped"));
}

TEST_F(LevelUploadTest, AServerThatNeverAnswersIsGivenUp)
{
    // The server holds its answer for 60 s while the upload allows 300 ms, so the client must give
    // up first.
    server_.Answer("/gi/uploaderBackend.php", "0_late-1", 200, 60s);
    testing::internal::CaptureStderr();
    EXPECT_EQ(UploadLevel(&manager_, "my level", "name", 1, true, 300ms), -1);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("Timeout was reached\n"));
    // The request did reach the server; only the wait for its answer ran out.
    EXPECT_EQ(server_.Received().size(), 1u);
    // The transfer is over, not left running behind the caller's back.
    EXPECT_EQ(manager_.ActiveCount(), 0u);
    // Nothing is copied from an answer that never arrived in time.
    EXPECT_FALSE(std::filesystem::exists(Downloaded("late-1")));
}

TEST(RandomToken, SixteenCharactersDrawnFromTheWholeAlphabet)
{
    std::set<std::string> tokens;
    std::set<char> seen;
    // 2000 tokens of 16 characters give 32000 draws.
    for (int i = 0; i < 2000; ++i)
    {
        const std::string token = MakeRandomToken();
        ASSERT_EQ(token.size(), 16u);
        ASSERT_EQ(token.find_first_not_of(kAlphabet), std::string::npos) << token;
        tokens.insert(token);
        seen.insert(token.begin(), token.end());
    }
    // With 62^16, about 4.8e28, possible tokens, 2000 of them collide with a chance near 4e-23, so
    // any duplicate means the draws do not cover the whole space.
    EXPECT_EQ(tokens.size(), 2000u);
    // 32000 draws miss one of 62 characters with a chance far below 1e-200.
    EXPECT_EQ(seen.size(), 62u);
}
