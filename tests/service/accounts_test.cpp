/*
 * Drives the service's account endpoints through the engine's own HTTP client: registration,
 * password login, and the backend login that the game parses into a user id and a login key. Each
 * fixture helper sends one request; BackendLogin clears the global g_session_key first, so a
 * refused login reads back an empty key rather than the previous login's key. Several tests go
 * past the HTTP layer. One reads the stored account through the server's store. Another opens the
 * service's SQLite file to move a login grant back in time.
 */
#include "service/form_checks.h"
#include "service/sqlite_db.h"
#include "tests/service/service_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::StartsWith;

namespace
{
class ServiceAccountsTest : public ServiceFixture
{
protected:
    // Returns the reply body. "0" means the account was made; any other reply is a code digit, an
    // underscore and a message, as the first test's cases show.
    std::string Register(const std::string& name, const std::string& password, const std::string& email)
    {
        return Engine().SendText("/gi/register.php",
                                 {{"username", name}, {"password", password}, {"email", email}});
    }
    std::string Login(const std::string& name, const std::string& password)
    {
        // Replies "0" on success and the one shared "4_" message for any wrong name or password.
        return Engine().SendText("/gi/login.php", {{"username", name}, {"password", password}});
    }

    // What one backend login left behind. parsed is ParseLoginData's result (1 for an accepted
    // login in these tests, 0 for a refused one), userId and key are what the request took up, and
    // reply is the raw body.
    struct BackendReply
    {
        uint32_t parsed = 0;
        uint32_t userId = 0;
        std::string key;
        std::string reply;
    };
    // The backend login, read by the engine's parser.
    BackendReply BackendLogin(const FormFields& form, const std::string& backend = "backend1")
    {
        // The key is read from this global after parsing, so it must be emptied first; otherwise a
        // refused login would still show the key of an earlier one.
        g_session_key.clear();
        // The backend name is part of the path, so a test can log in through backend7 as well as
        // the default backend1.
        RequestRef request = Engine().Send("/" + backend + "/login_vorne_debug.php", form);
        BackendReply login;
        login.parsed = request->ParseLoginData();
        login.userId = request->UserId();
        login.key = g_session_key;
        login.reply = request->get_result_string();
        return login;
    }
};

// Registrations run in array order against one service, so earlier successes matter: the first
// case takes "alice" for the cases after it.
TEST_F(ServiceAccountsTest, RegistrationChecksEveryFieldAndKeepsNamesUnique)
{
    struct Case
    {
        std::string name, password, email, reply;
    };
    // The name clash is found regardless of case ("ALICE"), and "Guest" is refused though no test
    // registers it. The last case shows that both bounds are inclusive: a 32-character name and a
    // 3-byte password holding a control byte and 0xff are accepted.
    const Case cases[] = {
        {"alice", "pw", "alice@example.org", "0"},
        {"alice", "other", "x@example.org", "3_That name is taken."},
        {"ALICE", "other", "x@example.org", "3_That name is taken."},
        {"Guest", "pw", "g@example.org", "3_That name is taken."},
        {"", "pw", "e@example.org", "2_A user name is 1 to 32 letters, digits or signs."},
        {std::string(33, 'n'), "pw", "e@example.org", "2_A user name is 1 to 32 letters, digits or signs."},
        {"new\nline", "pw", "e@example.org", "2_A user name is 1 to 32 letters, digits or signs."},
        {" bob", "pw", "e@example.org", "2_A user name is 1 to 32 letters, digits or signs."},
        {"bob", "", "e@example.org", "2_A password is 1 to 128 characters."},
        {"bob", std::string(129, 'p'), "e@example.org", "2_A password is 1 to 128 characters."},
        {"bob", "pw", "bob.example.org", "2_That is not an e-mail address."},
        {"bob", "pw", "bob@", "2_That is not an e-mail address."},
        {"bob", "pw", "b@b@example.org", "2_That is not an e-mail address."},
        {std::string(32, 'b'), std::string("p\x01\xff", 3), "bob@example.org", "0"},
    };
    // Several cases share one reply, so the streamed name and e-mail tell which case failed.
    for (const Case& c : cases)
        EXPECT_EQ(Register(c.name, c.password, c.email), c.reply) << c.name << " / " << c.email;
}

TEST_F(ServiceAccountsTest, LoginNeedsTheRegisteredPassword)
{
    ASSERT_EQ(Register("carol", "s3cret", "carol@example.org"), "0");
    // A guest backend login runs first, and the guest password attempts below are still refused.
    ASSERT_EQ(BackendLogin(BackendLoginForm("guest")).parsed, 1u);
    const std::pair<std::string, std::string> attempts[] = {
        {"carol", "s3cret"}, {"CAROL", "s3cret"}, {"carol", "s3cre"}, {"carol", ""},
        {"dave", "s3cret"},  {"guest", ""},       {"guest", "guest"},
    };
    // Indexed in step with attempts. Every reply after the first two is the same message, so an
    // unknown name ("dave") cannot be told apart from a wrong password.
    const char* replies[] = {"0",
                             "0",
                             "4_Wrong user name or password.",
                             "4_Wrong user name or password.",
                             "4_Wrong user name or password.",
                             "4_Wrong user name or password.",
                             "4_Wrong user name or password."};
    for (size_t i = 0; i < std::size(attempts); ++i)
        EXPECT_EQ(Login(attempts[i].first, attempts[i].second), replies[i]) << i;
}

// Both accounts get the same password, so the last check shows that equal passwords do not lead to
// equal stored values.
TEST_F(ServiceAccountsTest, TheDatabaseKeepsNoPasswordItCouldGiveBack)
{
    ASSERT_EQ(Register("kim", "open sesame", "kim@example.org"), "0");
    ASSERT_EQ(Register("lee", "open sesame", "lee@example.org"), "0");
    const auto kim = server_->Store().FindAccount("kim");
    const auto lee = server_->Store().FindAccount("lee");
    ASSERT_TRUE(kim && lee);
    EXPECT_THAT(kim->password, StartsWith("pbkdf2-sha256$"));
    EXPECT_EQ(kim->password.find("open sesame"), std::string::npos);
    // find must not return 0, meaning the record may not begin with encrypt_password's result for
    // this password.
    EXPECT_NE(kim->password.find(encrypt_password("open sesame")), 0u);
    EXPECT_NE(kim->password, lee->password);
}

// Only a multipart form that names each field once is accepted, and every refusal uses the same
// message.
TEST_F(ServiceAccountsTest, FormsThatAreNotTheEnginesAreRefused)
{
    // A field sent twice leaves no telling which value was meant.
    EXPECT_EQ(
        Post("/gi/register.php",
             {{"username", "erin"}, {"username", "eve"}, {"password", "pw"}, {"email", "e@example.org"}})
            .body,
        "2_The request is not a valid form.");
    // An empty form is refused with HTTP status 400 as well as the message text.
    const HttpReply empty = Post("/gi/login.php", {});
    EXPECT_EQ(empty.status, 400);
    EXPECT_EQ(empty.body, "2_The request is not a valid form.");
    // Not multipart at all.
    EXPECT_EQ(PostUrlEncoded(Url("/gi/register.php"), "username=erin&password=pw&email=e%40example.org").body,
              "2_The request is not a valid form.");
    // None of the refused registrations made an account for erin, so her login fails.
    EXPECT_EQ(Login("erin", "pw"), "4_Wrong user name or password.");
}

TEST_F(ServiceAccountsTest, BackendLoginGivesTheGuestAndFreshlyLoggedInPlayersALoginKey)
{
    ASSERT_EQ(Register("frank", "pw", "frank@example.org"), "0");
    // The guest login is accepted through backend7 as well as backend1.
    const BackendReply guest = BackendLogin(BackendLoginForm("guest"), "backend7");
    const BackendReply frank = BackendLogin(BackendLoginForm("frank"));
    const BackendReply guestAgain = BackendLogin(BackendLoginForm("guest"));
    for (const BackendReply* login : {&guest, &frank, &guestAgain})
    {
        EXPECT_EQ(login->parsed, 1u);
        EXPECT_TRUE(IsAlphanumeric(login->key, 16)) << login->key;
    }
    // A registered player gets an id other than the guest's.
    EXPECT_NE(guest.userId, frank.userId);
    // Every guest shares one account; each login has a key of its own.
    EXPECT_EQ(guest.userId, guestAgain.userId);
    EXPECT_NE(guest.key, guestAgain.key);
}

TEST_F(ServiceAccountsTest, BackendLoginIsRefusedWithoutAProofOrAnAccount)
{
    ASSERT_EQ(Register("gina", "pw", "gina@example.org"), "0");
    // The guest form with only the name changed to gina, so its escaped text no longer matches the
    // name it is sent with.
    FormFields otherName = BackendLoginForm("guest");
    otherName[0].second = "gina";
    FormFields notEncoded = BackendLoginForm("gina");
    // A trailing "%4" is an escape with only one hex digit.
    notEncoded[1].second += "%4";
    FormFields plain = BackendLoginForm("gina");
    // Setting the third field to "false" marks the text as raw bytes while it is still escaped.
    plain[2].second = "false";
    const std::pair<const char*, FormFields> cases[] = {
        {"unknown player", BackendLoginForm("harry")},
        {"text scrambled for another name", otherName},
        {"broken escape", notEncoded},
        {"escaped text sent as raw bytes", plain},
        {"no form", {}},
    };
    // Each refusal must give parsed 0 and no key. The accepted login after the loop shows that
    // these refusals did not lock gina out.
    for (const auto& [what, form] : cases)
    {
        const BackendReply refused = BackendLogin(form);
        EXPECT_EQ(refused.parsed, 0u) << what;
        EXPECT_EQ(refused.key, "") << what;
    }
    EXPECT_EQ(BackendLogin(BackendLoginForm("gina")).parsed, 1u);

    // Once the password login is older than the grant, the name alone no longer logs in.
    {
        // The block closes this direct database handle before the service is asked again.
        SqliteDatabase db;
        ASSERT_TRUE(db.Open((data_ / "service" / ServiceStore::kFileName).string()));
        SqliteStatement age(db, "UPDATE accounts SET login_granted = login_granted - ?1 WHERE name = 'gina'");
        // Subtracting kLoginGrantSeconds + 1 puts gina's grant one second past its window.
        age.Bind(1, ServiceServer::kLoginGrantSeconds + 1);
        ASSERT_TRUE(age.Run());
    }
    EXPECT_EQ(BackendLogin(BackendLoginForm("gina")).parsed, 0u);
    // A fresh password login renews the grant, so the backend login succeeds again.
    ASSERT_EQ(Login("gina", "pw"), "0");
    EXPECT_EQ(BackendLogin(BackendLoginForm("gina")).parsed, 1u);
}
} // namespace
