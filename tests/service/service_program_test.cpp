#include "tests/service/service_fixture.h"
#include "tests/service/service_process.h"
#include "tests/support/subprocess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

using ::testing::HasSubstr;

namespace
{
std::string PostRegister(int port)
{
    return PostForm("http://127.0.0.1:" + std::to_string(port) + "/gi/register.php",
                    {{"username", "ida"}, {"password", "pw"}, {"email", "ida@example.org"}})
        .body;
}

TEST(ServiceProgramTest, ServesOnAPickedPortKeepsItsDataAndStopsOnSigterm)
{
    TempDir data;
    const std::string folder = (data / "nested" / "service").string();
    {
        Subprocess service({RAVELWICK_SERVICE_EXE, "--port", "0", folder});
        ASSERT_TRUE(service.WaitForOutput("listening on", std::chrono::seconds(20))) << service.Output();
        const int port = ListeningPort(service.Output());
        ASSERT_GT(port, 0) << service.Output();
        EXPECT_EQ(PostRegister(port), "0");

        // A second service cannot take the same port, and says so.
        const ProcessResult clash =
            RunCommand({RAVELWICK_SERVICE_EXE, "--port", std::to_string(port), folder});
        EXPECT_EQ(clash.exitCode, 1);
        EXPECT_THAT(clash.output, HasSubstr("cannot listen on 127.0.0.1:" + std::to_string(port)));

        ASSERT_TRUE(service.Signal(SIGTERM));
        const ProcessResult result = service.Wait(std::chrono::seconds(20));
        EXPECT_TRUE(result.exited) << result.output;
        EXPECT_EQ(result.exitCode, 0);
    }
    Subprocess again({RAVELWICK_SERVICE_EXE, "--port", "0", folder});
    ASSERT_TRUE(again.WaitForOutput("listening on", std::chrono::seconds(20))) << again.Output();
    EXPECT_EQ(PostRegister(ListeningPort(again.Output())), "3_That name is taken.");
    ASSERT_TRUE(again.Signal(SIGINT));
    EXPECT_EQ(again.Wait(std::chrono::seconds(20)).exitCode, 0);
}

TEST(ServiceProgramTest, BadArgumentsShowTheUsage)
{
    const std::vector<std::vector<std::string>> cases = {
        {RAVELWICK_SERVICE_EXE},
        {RAVELWICK_SERVICE_EXE, "--port", "70000", "data"},
        {RAVELWICK_SERVICE_EXE, "--port", "8x", "data"},
        {RAVELWICK_SERVICE_EXE, "--port"},
        {RAVELWICK_SERVICE_EXE, "data", "--levels"},
        {RAVELWICK_SERVICE_EXE, "--verbose", "data"},
        {RAVELWICK_SERVICE_EXE, "one", "two"},
    };
    for (const auto& argv : cases)
    {
        const ProcessResult result = RunCommand(argv);
        EXPECT_EQ(result.exitCode, 2) << argv.size();
        EXPECT_THAT(result.output,
                    HasSubstr("usage: ravelwick-service [--port N] [--levels FOLDER]... DATA_FOLDER"));
    }
}

TEST(ServiceProgramTest, AFolderThatCannotHoldTheDatabaseIsReported)
{
    TempDir data;
    const auto file = data.Write("taken", "not a folder");
    const ProcessResult result =
        RunCommand({RAVELWICK_SERVICE_EXE, "--port", "0", (file / "service").string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.output, HasSubstr("ravelwick-service: cannot create"));
}
} // namespace
