/*
 * Runs the service program itself as a separate process. The tests check that its data survives a
 * restart, that a second copy cannot take a port already in use, and how it handles bad arguments
 * and a data folder it cannot create. The last test kills it with SIGKILL while it is busy with
 * writes, then opens the database file directly. Every write the service answered must be in the
 * file, the file must pass SQLite's integrity check, and its summary tables must agree with its
 * rows.
 */
#include "service/sqlite_db.h"
#include "tests/service/service_client.h"
#include "tests/service/service_process.h"
#include "tests/support/subprocess.h"
#include "wire/level_hash.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <mutex>

using ::testing::HasSubstr;

namespace
{
// Registers the same account each time, so a second call against the same data folder must be
// refused.
std::string PostRegister(int port)
{
    return PostForm("http://127.0.0.1:" + std::to_string(port) + "/gi/register.php",
                    {{"username", "ida"}, {"password", "pw"}, {"email", "ida@example.org"}})
        .body;
}

TEST(ServiceProgramTest, ServesOnAPickedPortKeepsItsDataAndStopsOnSigterm)
{
    TempDir data;
    // The two parent folders do not exist yet, so the service is expected to create the whole path
    // itself.
    const std::string folder = (data / "nested" / "service").string();
    {
        Subprocess service({RAVELWICK_SERVICE_EXE, "--port", "0", folder});
        ASSERT_TRUE(service.WaitForOutput("listening on", std::chrono::seconds(20))) << service.Output();
        const int port = ListeningPort(service.Output());
        ASSERT_GT(port, 0) << service.Output();
        // A reply of "0" is what the test expects from a first, successful registration.
        EXPECT_EQ(PostRegister(port), "0");

        // A second service cannot take the same port, and says so.
        const ProcessResult clash =
            RunCommand({RAVELWICK_SERVICE_EXE, "--port", std::to_string(port), folder});
        // The first service still holds the port, so this second run is expected to exit with code
        // 1 at once rather than serve.
        EXPECT_EQ(clash.exitCode, 1);
        EXPECT_THAT(clash.output, HasSubstr("cannot listen on 127.0.0.1:" + std::to_string(port)));

        ASSERT_TRUE(service.Signal(SIGTERM));
        const ProcessResult result = service.Wait(std::chrono::seconds(20));
        EXPECT_TRUE(result.exited) << result.output;
        EXPECT_EQ(result.exitCode, 0);
    }
    Subprocess again({RAVELWICK_SERVICE_EXE, "--port", "0", folder});
    ASSERT_TRUE(again.WaitForOutput("listening on", std::chrono::seconds(20))) << again.Output();
    // A new process on a new port refuses the same name, which shows that the first run's
    // registration reached the data folder.
    EXPECT_EQ(PostRegister(ListeningPort(again.Output())), "3_That name is taken.");
    // Both SIGTERM (first run) and SIGINT (here) are expected to end the service with exit code 0.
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
    // Each command line must exit with code 2 and print the usage line; `argv.size()` in the
    // message shows which case failed.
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
    // A plain file sits where a parent folder should be, so the data folder under it cannot be
    // made; exit code 1 is expected.
    const auto file = data.Write("taken", "not a folder");
    const ProcessResult result =
        RunCommand({RAVELWICK_SERVICE_EXE, "--port", "0", (file / "service").string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.output, HasSubstr("ravelwick-service: cannot create"));
}
// Writers keep the service busy (levels shared, and signed runs on one of them) when it is
// killed outright, three times over: after each kill every write it answered is there, the file checks
// clean, and the best runs it keeps beside the runs agree with them.
TEST(ServiceProgramTest, AKillUnderLoadLosesNothingAnsweredAndLeavesTheFileSound)
{
    using namespace std::chrono_literals;
    TempDir data;
    const std::string folder = (data / "service").string();
    const std::string level = LevelFile("hills");
    // The shared level's identity is worked out from its bytes here, so that signed scores on it
    // match what the service computes.
    const std::string identity =
        LevelIdentityText(HashLevelBytes(reinterpret_cast<const uint8_t*>(level.data()), level.size()));
    std::mutex lock;
    // These lists build up over all three cycles, so each later cycle checks the earlier cycles'
    // answered writes again as well.
    std::vector<std::string> levels, replays;
    for (int cycle = 0; cycle < 3; ++cycle)
    {
        Subprocess service({RAVELWICK_SERVICE_EXE, "--port", "0", folder});
        ASSERT_TRUE(service.WaitForOutput("listening on", 20s)) << service.Output();
        const std::string base = "http://127.0.0.1:" + std::to_string(ListeningPort(service.Output()));
        // The level "hills" is shared only once, before the first kill; the reply names it
        // "hills-1", and the score writer submits to it in every cycle.
        if (cycle == 0)
        {
            ASSERT_EQ(
                PostForm(base + "/gi/uploaderBackend.php",
                         {{"name", "hills"}, {"token", "AbCdEf0123456789"}, {"type", "1"}, {"data", level}})
                    .body,
                "0_hills-1");
        }
        std::atomic<bool> stop = false;
        std::vector<std::thread> writers;
        for (int w = 0; w < 4; ++w)
            writers.emplace_back(
                [&, w]
                {
                    // Names carry the cycle, writer and count (for example "c1w2n7"), so no two
                    // uploads in the whole test share a name. `mayFail` is true because the
                    // service dies while transfers are in flight; a failed one leaves an empty
                    // body and is not counted.
                    for (int i = 0; !stop; ++i)
                    {
                        const std::string name =
                            "c" + std::to_string(cycle) + "w" + std::to_string(w) + "n" + std::to_string(i);
                        const HttpReply reply = PostForm(
                            base + "/gi/uploaderBackend.php",
                            {{"name", name}, {"token", "AbCdEf0123456789"}, {"type", "1"}, {"data", level}},
                            true);
                        std::lock_guard guard(lock);
                        if (reply.body.compare(0, 2, "0_") == 0)
                            levels.push_back(reply.body.substr(2));
                    }
                });
        writers.emplace_back(
            [&]
            {
                EngineClient engine(base + "/");
                RequestRef login = engine.Send("backend1/login_vorne_debug.php", BackendLoginForm("guest"));
                // If the login fails this writer gives up, and no replays are counted in this
                // cycle.
                if (login->ParseLoginData() != 1)
                    return;
                // The session key from this login is set again before each signing, so every
                // submission is signed with it.
                const std::string key = g_session_key;
                const FormFields fields = {{"user", std::to_string(login->UserId())},
                                           {"character", "1"},
                                           {"level", "hills-1"},
                                           {"score1", "3"},
                                           {"score2", "2"},
                                           {"time", std::to_string(1000 + cycle)},
                                           {"replay", ReplayFile("hills-1")}};
                while (!stop)
                {
                    const std::string reply = engine
                                                  .Send("backend1/submit_score.php", fields,
                                                        [&](qo_http_request& request)
                                                        {
                                                            g_session_key = key;
                                                            request.AddSignedScore(identity);
                                                        })
                                                  ->get_result_string();
                    std::lock_guard guard(lock);
                    if (reply.compare(0, 2, "0_") == 0)
                        replays.push_back(reply.substr(2));
                }
            });
        // Killed once both kinds of write have been answered a few times in this round.
        size_t levelsBefore = 0, replaysBefore = 0;
        {
            std::lock_guard guard(lock);
            levelsBefore = levels.size();
            replaysBefore = replays.size();
        }
        const auto answered = [&]
        {
            std::lock_guard guard(lock);
            return levels.size() > levelsBefore + 10 && replays.size() > replaysBefore + 10;
        };
        // Waits at most 300 × 100 ms = 30 s for more than ten new answers of each kind; the kill
        // comes either way.
        for (int wait = 0; wait < 300 && !answered(); ++wait)
            std::this_thread::sleep_for(100ms);
        ASSERT_TRUE(service.Signal(SIGKILL));
        EXPECT_EQ(service.Wait(20s).termSignal, SIGKILL);
        // `stop` is set only after the kill, so writers are still sending when the process dies.
        stop = true;
        for (std::thread& writer : writers)
            writer.join();

        SqliteDatabase db;
        ASSERT_TRUE(db.Open(folder + "/" + ServiceStore::kFileName));
        SqliteStatement check(db, "PRAGMA integrity_check");
        ASSERT_TRUE(check.Step());
        EXPECT_EQ(check.Bytes(0), "ok") << cycle;
        for (const std::string& shared : levels)
        {
            SqliteStatement find(db, "SELECT 1 FROM levels WHERE id = ?1 AND name || '-' || id = ?2");
            // An answer such as "c0w1n5-42" gives id 42 from the part after the last '-', and the
            // row must also rebuild the whole text "c0w1n5-42" from its name and id.
            find.Bind(1, std::stoll(shared.substr(shared.rfind('-') + 1)));
            find.Bind(2, shared);
            EXPECT_TRUE(find.Step()) << shared;
        }
        for (const std::string& id : replays)
        {
            SqliteStatement find(db, "SELECT 1 FROM scores WHERE replay_id = ?1");
            find.Bind(1, std::stoll(id));
            EXPECT_TRUE(find.Step()) << id;
        }
        // The query yields 1 only when best_runs has exactly two rows for each distinct (level,
        // user) pair in scores, and level_players adds up to that same count of pairs.
        SqliteStatement agree(
            db, "SELECT (SELECT COUNT(*) FROM best_runs) = 2 * (SELECT COUNT(*) FROM (SELECT DISTINCT level, "
                "user_id FROM scores)) AND (SELECT COALESCE(SUM(players), 0) FROM level_players) = "
                "(SELECT COUNT(*) FROM (SELECT DISTINCT level, user_id FROM scores))");
        ASSERT_TRUE(agree.Step());
        EXPECT_EQ(agree.Integer(0), 1) << cycle;
    }
    // Both lists must hold something, or the checks above proved nothing.
    EXPECT_FALSE(levels.empty());
    EXPECT_FALSE(replays.empty());
}
} // namespace
