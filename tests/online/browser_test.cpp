/*
 * Tests how the game opens web pages. MapPageUrl turns a level file name into a service page
 * address. OpenUrlInBrowser passes only http and https addresses, as a single argument, to a
 * recorded xdg-open. The script bindings reach both through a ScriptLevelSharing registered on a
 * test engine. Tests that build service addresses set the service base first through ScopedEnv.
 */
#include "online/browser.h"
#include "online/level_requests.h"
#include "online/level_sharing_api.h"
#include "script/service_urls.h"
#include "tests/support/recorded_program.h"
#include "tests/support/scoped_env.h"
#include "tests/support/script_test_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Browser, MapPageUrlSplitsAtTheLastDash)
{
    ScopedEnv service(kServiceUrlVariable, "http://services.ravelwick.invalid/");
    // The text after the last dash becomes the first path segment and the text before it the
    // second. For example, "a-b-c-7" gives 7 and then a-b-c. With no dash the number is 0 and the
    // whole name stays. A trailing dash leaves the number segment empty.
    const struct
    {
        const char* file;
        const char* url;
    } cases[] = {
        {"my level-42", "http://services.ravelwick.invalid/42/my level/"},
        {"a-b-c-7", "http://services.ravelwick.invalid/7/a-b-c/"},
        {"nodash", "http://services.ravelwick.invalid/0/nodash/"},
        {"trailing-", "http://services.ravelwick.invalid//trailing/"},
        {"", "http://services.ravelwick.invalid/0//"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MapPageUrl(c.file), c.url) << c.file;
}

TEST(Browser, OnlyWebUrlsReachTheOpenerAsOneArgument)
{
    RecordedProgram opener("xdg-open");
    testing::internal::CaptureStderr();
    // Each of these returns false: schemes other than http and https, text that starts with a
    // dash, and empty text. Only the first refusal's stderr message is checked word for word.
    for (const char* refused :
         {"file:///etc/passwd", "ravelwick://install/1/x", "-h", "javascript:alert(1)", ""})
        EXPECT_FALSE(OpenUrlInBrowser(refused)) << refused;
    EXPECT_NE(
        testing::internal::GetCapturedStderr().find("Refused to open file:///etc/passwd in the browser\n"),
        std::string::npos);
    // The scheme matches regardless of case. Spaces and shell characters reach the opener
    // unchanged, as the single bracketed argument below shows.
    EXPECT_TRUE(OpenUrlInBrowser("HTTPS://example.invalid/a b?c=$(x)&d"));
    EXPECT_TRUE(OpenUrlInBrowser("http://example.invalid/"));
    // WaitForStarts gives one entry per start of the program, with each argument in brackets.
    // Exactly two starts are expected, so the refused calls above started nothing.
    EXPECT_EQ(opener.WaitForStarts(2), (std::vector<std::string>{"[HTTPS://example.invalid/a b?c=$(x)&d]",
                                                                 "[http://example.invalid/]"}));
}

TEST(Browser, ScriptsOpenTheServicePages)
{
    ScopedEnv service(kServiceUrlVariable, "http://services.ravelwick.invalid/");
    RecordedProgram opener("xdg-open");
    LevelRequests requests(nullptr);
    ScriptLevelSharing sharing(requests);
    // The setup hook registers the script globals against sharing. Sharing is backed by a
    // LevelRequests built with no manager, because only the browser calls run here.
    ScriptTestEngine script([&sharing](AngelScript::asIScriptEngine* engine)
                            { SetLevelSharing(engine, &sharing); });
    EXPECT_EQ(script.registrationMessages(), "");
    ASSERT_TRUE(script.Compile(R"(
        void run()
        {
            open_browser_map_page("my level-42");
            open_browser_vorne();
        }
    )")) << script.messages();
    ASSERT_EQ(script.Run("void run()"), "");
    // open_browser_map_page splits its name as MapPageUrl does, and open_browser_vorne opens the
    // bare service address.
    EXPECT_EQ(opener.WaitForStarts(2),
              (std::vector<std::string>{"[http://services.ravelwick.invalid/42/my level/]",
                                        "[http://services.ravelwick.invalid/]"}));
}
