/*
 * Tests the service's level sharing and its script error reports. Uploads go through the engine
 * client as upload_level sends them, and levels are downloaded by numeric id. HTML pages link the
 * shared levels back to the game, and reports are kept in the service's database. An accepted
 * upload replies "0_" with the name, a dash and the level's id, and ids count from 1 on each fresh
 * service. Refusals reply "2_" with a message. The last test reads the service's SQLite file
 * directly after stopping it.
 */
#include "service/sqlite_db.h"
#include "tests/service/service_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace
{
class ServiceLevelsTest : public ServiceFixture
{
protected:
    // The upload as "upload_level" sends it; its text reply.
    std::string Upload(const std::string& name, const std::string& data,
                       const std::string& token = "AbCdEf0123456789", const std::string& type = "1")
    {
        return Engine().SendText("/gi/uploaderBackend.php",
                                 {{"name", name}, {"token", token}, {"type", type}, {"data", data}});
    }
};

TEST_F(ServiceLevelsTest, AnUploadedLevelIsSharedUnderItsNameAndIdAndDownloadsByteForByte)
{
    // The first level's data holds a NUL byte and 0xff, so the download must be byte-exact and not
    // cut at the first zero.
    const std::string first = LevelFile(std::string("one\0\xff", 5));
    const std::string second = LevelFile("two");
    EXPECT_EQ(Upload("Green Hills", first), "0_Green Hills-1");
    // A second upload under the same name from another token is kept separately, under the next
    // id.
    EXPECT_EQ(Upload("Green Hills", second, "0000000000zzzzzz"), "0_Green Hills-2");

    RequestRef download = Engine().Send("/gi/downloader.php", {{"id", "1"}});
    EXPECT_EQ(download->HttpStatus(), 200);
    EXPECT_EQ(download->get_result_string(), first);
    EXPECT_EQ(Engine().SendText("/gi/downloader.php", {{"id", "2"}}), second);
    // An id past the last one, an id with a trailing letter, and an empty id all give 404 with an
    // empty body.
    for (const std::string& id : {std::string("3"), std::string("1x"), std::string("")})
    {
        const HttpReply missing = Post("/gi/downloader.php", {{"id", id}});
        EXPECT_EQ(missing.status, 404) << id;
        EXPECT_EQ(missing.body, "") << id;
    }
}

TEST_F(ServiceLevelsTest, UploadsThatCannotBeSharedSafelyAreRefused)
{
    const std::string level = LevelFile("x");
    const std::string token = "AbCdEf0123456789";
    const std::string badName = "2_That level name cannot be shared.";
    const std::string badToken = "2_The upload's token or type is not valid.";
    const std::string notLevel = "2_That is not a level file.";
    struct Case
    {
        std::string name, token, type, data, reply;
    };
    // Names with a slash, a leading dot, a tab, nothing at all, or 65 characters are refused.
    // Tokens of 15 characters, or 16 that include '/', are refused. A type of "-1" or empty is
    // refused.
    const Case cases[] = {
        {"a/b", token, "1", level, badName},
        {".hidden", token, "1", level, badName},
        {"", token, "1", level, badName},
        {"a\tb", token, "1", level, badName},
        {std::string(65, 'n'), token, "1", level, badName},
        {"a", "AbCdEf012345678", "1", level, badToken},
        {"a", "AbCdEf012345678/", "1", level, badToken},
        {"a", token, "-1", level, badToken},
        {"a", token, "", level, badToken},
        {"a", token, "1", "VX_RPL1...", notLevel},
        {"a", token, "1", "", notLevel},
        {"a", token, "1", LevelFile(std::string(ServiceServer::kMaxLevelBytes, 'L')),
         "2_That level file is too large."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Upload(c.name, c.data, c.token, c.type), c.reply)
            << c.name << " " << c.token << " " << c.type;
    // A form with no data field is refused as an invalid form, not judged as an empty level.
    EXPECT_EQ(Post("/gi/uploaderBackend.php", {{"name", "a"}, {"token", token}, {"type", "1"}}).body,
              "2_The request is not a valid form.");
    // None of the refused uploads was given an id, so id 1 does not exist yet.
    EXPECT_EQ(Post("/gi/downloader.php", {{"id", "1"}}).status, 404);
    // Dots and dashes inside a name are fine.
    EXPECT_EQ(Upload("my-level.v2", level), "0_my-level.v2-1");
}

TEST_F(ServiceLevelsTest, BrowserPagesLinkTheSharedLevelsForTheGame)
{
    // The name, with its markup, '&' and quotes, is stored and replied exactly as given.
    ASSERT_EQ(Upload("<b>Caves<b> & \"more\"", LevelFile("c"), "TOKEN00000000001"),
              "0_<b>Caves<b> & \"more\"-1");

    const HttpReply uploaded = Get("/gi/uploader.php?token=TOKEN00000000001");
    EXPECT_EQ(uploaded.status, 200);
    // In the link path, each '<', '>', space, '&' and '"' becomes one '_': "<b>Caves<b> &
    // \"more\"" turns into "_b_Caves_b_____more_". The visible name is HTML-escaped instead.
    EXPECT_THAT(uploaded.body, HasSubstr("href=\"/1/_b_Caves_b_____more_/\""));
    EXPECT_THAT(uploaded.body, HasSubstr("&lt;b&gt;Caves&lt;b&gt; &amp; &quot;more&quot;"));
    EXPECT_THAT(uploaded.body, Not(HasSubstr("<b>")));
    // Another token's page and a token containing a path both give 404.
    EXPECT_EQ(Get("/gi/uploader.php?token=TOKEN00000000002").status, 404);
    EXPECT_EQ(Get("/gi/uploader.php?token=../etc").status, 404);

    // The level page takes its id from the first path segment; the text after it is not checked,
    // as "whatever" shows.
    const HttpReply page = Get("/1/whatever/");
    EXPECT_EQ(page.status, 200);
    EXPECT_THAT(
        page.body,
        HasSubstr("href=\"ravelwick://installPlay/1/&lt;b&gt;Caves&lt;b&gt; &amp; &quot;more&quot;\""));
    EXPECT_THAT(page.body,
                HasSubstr("href=\"ravelwick://install/1/&lt;b&gt;Caves&lt;b&gt; &amp; &quot;more&quot;\""));
    EXPECT_EQ(Get("/2/whatever/").status, 404);

    EXPECT_THAT(Get("/").body, HasSubstr("<a href=\"/1/_b_Caves_b_____more_/\">"));
}

TEST_F(ServiceLevelsTest, ScriptErrorReportsAreKept)
{
    // Ten characters past kMaxReportText. The report is still accepted with 200 and is stored cut
    // to that length.
    const std::string longText(ServiceServer::kMaxReportText + 10, 'x');
    RequestRef report =
        Engine().Send("/tracking/add_error_script.php", {{"description", "Null pointer access"},
                                                         {"callstack", "void main() main.cpp : 3, 1\n"},
                                                         {"version", "7"}});
    EXPECT_EQ(report->HttpStatus(), 200);
    EXPECT_EQ(Post("/tracking/add_error_script.php",
                   {{"description", longText}, {"callstack", ""}, {"version", "0"}})
                  .status,
              200);
    // A version that is not a number makes the whole report fail with 400, and it is not stored:
    // only two rows are found below.
    EXPECT_EQ(
        Post("/tracking/add_error_script.php", {{"description", "d"}, {"callstack", "c"}, {"version", "v"}})
            .status,
        400);
    // The service is stopped before its database file is opened directly.
    StopService();

    SqliteDatabase db;
    ASSERT_TRUE(db.Open((data_ / "service" / ServiceStore::kFileName).string()));
    SqliteStatement reports(db, "SELECT description, callstack, version FROM script_errors ORDER BY id");
    ASSERT_TRUE(reports.Step());
    EXPECT_EQ(reports.Bytes(0), "Null pointer access");
    EXPECT_EQ(reports.Bytes(1), "void main() main.cpp : 3, 1\n");
    EXPECT_EQ(reports.Integer(2), 7);
    ASSERT_TRUE(reports.Step());
    EXPECT_EQ(reports.Bytes(0).size(), ServiceServer::kMaxReportText);
    EXPECT_FALSE(reports.Step());
}
} // namespace
