// Level and replay downloads against a real HTTP server on 127.0.0.1, pumped as the logic thread pumps
// them, saved into a user folder of the test's own.

#include "online/http_manager.h"
#include "online/http_request.h"
#include "online/level_requests.h"
#include "online/level_sharing_api.h"
#include "online/replay_level_location.h"
#include "online/service_id.h"
#include "script/engine_globals.h"
#include "script/service_urls.h"
#include "tests/online/level_file_fixture.h"
#include "tests/support/loopback_server.h"
#include "tests/support/scoped_env.h"
#include "tests/support/script_test_engine.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using testing::HasSubstr;

namespace
{
// kInstall downloads and saves a level. kInstallPlay also marks the level ready to play. kReplay
// fetches a replay.
constexpr int32_t kInstall = ProtocolRequest::kInstall;
constexpr int32_t kInstallPlay = ProtocolRequest::kInstallPlay;
constexpr int32_t kReplay = ProtocolRequest::kReplay;

// Builds an install request. The saved file is named name-id, so "first" with id "1" becomes
// first-1.
ProtocolRequest Level(const std::string& id, const std::string& name)
{
    return ProtocolRequest{kInstall, id, name};
}

// A download is kept only when it is a whole level file, so the replies are real ones, told apart by the tag.
std::string LevelBytes(char tag)
{
    // An odd character code gives the level file and an even one the save game file. For example,
    // '1' (49) is odd and '2' (50) is even.
    return tag % 2 != 0 ? TwoBlockLevelFile() : SaveGameFile();
}

// Stands in for the current scene: a reply "replay of <level>" loads as a replay of that level, anything
// else does not load.
ReplayLoad LoadTestReplay(qo_http_request& request)
{
    // LevelRequests calls the loader with the finished request. A Loaded result names the level
    // the replay belongs to, and Failed drops the replay.
    const std::string reply = request.get_result_string();
    const std::string prefix = "replay of ";
    if (!reply.starts_with(prefix))
        return ReplayLoad{ReplayLoad::Outcome::Failed, ""};
    return ReplayLoad{ReplayLoad::Outcome::Loaded, reply.substr(prefix.size())};
}

class LevelRequestsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server_.ready());
        // The replay service is reached below backend2/ on the loopback server. The global is
        // cleared after each test so a later test does not inherit it.
        g_backend_url = server_.Url() + "backend2/";
    }
    void TearDown() override { g_backend_url.clear(); }

    // Pumps until no transfer is under way; the deadline only keeps a broken build from hanging.
    void PumpUntilIdle()
    {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        do
        {
            manager_.Update();
            // Wait lets the manager wait briefly for activity between pumps. The do-while pumps at
            // least once, even when nothing is active.
            manager_.Wait(5);
        } while (manager_.ActiveCount() > 0 && std::chrono::steady_clock::now() < deadline);
        ASSERT_EQ(manager_.ActiveCount(), 0u);
    }

    std::filesystem::path Downloaded(const std::string& name) const
    {
        // Levels are saved into the user levels folder under XDG_DATA_HOME, which the fixture
        // points at its temporary home.
        return home_ / "Ravelwick/user/levels" / name;
    }
    std::set<std::string> DownloadedNames() const
    {
        std::set<std::string> names;
        // With the error_code form, a missing folder yields an empty set instead of throwing.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(home_ / "Ravelwick/user/levels", error))
            names.insert(entry.path().filename().string());
        return names;
    }

    LoopbackServer server_;
    TempDir home_;
    // Members are built in declaration order, so both environment variables are already set when
    // manager_ and requests_ are built. requests_ is destroyed before the manager it uses.
    ScopedEnv dataHome_{"XDG_DATA_HOME", home_.path().c_str()};
    ScopedEnv service_{kServiceUrlVariable, server_.Url().c_str()};
    qoHttpManager manager_;
    LevelRequests requests_{&manager_};
};
} // namespace

TEST_F(LevelRequestsTest, FinishedDownloadsAreSavedOldestFirstOnePerCall)
{
    // The older download is answered last, so the order of handling is not the order of arrival.
    server_.Route("/gi/downloader.php",
                  [](const ReceivedRequest& request)
                  {
                      const std::string id = request.Field("id");
                      return Reply{LevelBytes(id[0]), 200, id == "1" ? 300ms : 0ms};
                  });
    // An older copy already sits under the first name and must be overwritten.
    home_.Write("Ravelwick/user/levels/first-1", "an older copy");
    ASSERT_TRUE(requests_.RequestLevelDownload(kInstall, Level("1", "first")));
    ASSERT_TRUE(requests_.RequestLevelDownload(kInstallPlay, Level("2", "second")));
    // check_level_requests handles at most one finished record, then returns how many are still
    // listed. Nothing has been pumped yet, so both remain and the status is none.
    EXPECT_EQ(requests_.check_level_requests(), 2u);
    EXPECT_EQ(requests_.get_level_request_status(), LevelRequests::kStatusNone);
    PumpUntilIdle();

    testing::internal::CaptureStderr();
    EXPECT_EQ(requests_.check_level_requests(), 1u);
    // The kInstall download ends in kStatusSaved; the kInstallPlay one below ends in kStatusReady.
    EXPECT_EQ(requests_.get_level_request_status(), LevelRequests::kStatusSaved);
    EXPECT_EQ(requests_.get_level_request_name(), "first-1");
    EXPECT_EQ(TempDir::Read(Downloaded("first-1")), LevelBytes('1'));
    EXPECT_FALSE(std::filesystem::exists(Downloaded("second-2")));

    EXPECT_EQ(requests_.check_level_requests(), 0u);
    EXPECT_EQ(requests_.get_level_request_status(), LevelRequests::kStatusReady);
    EXPECT_EQ(requests_.get_level_request_name(), "second-2");
    EXPECT_EQ(TempDir::Read(Downloaded("second-2")), LevelBytes('2'));

    // Nothing finished: the status goes back to 0, the name stays.
    EXPECT_EQ(requests_.check_level_requests(), 0u);
    EXPECT_EQ(requests_.get_level_request_status(), LevelRequests::kStatusNone);
    EXPECT_EQ(requests_.get_level_request_name(), "second-2");
    // Each saved level logs its request name, without the id that the file name carries.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Downloaded map first\nDownloaded map second\n");
    // No temporary file is left beside them.
    EXPECT_EQ(DownloadedNames(), (std::set<std::string>{"first-1", "second-2"}));

    const std::vector<ReceivedRequest> received = server_.Received();
    ASSERT_EQ(received.size(), 2u);
    for (const ReceivedRequest& request : received)
    {
        EXPECT_EQ(request.path, "/gi/downloader.php");
        // Each download sends only the id field, always to the downloader path.
        EXPECT_EQ(request.FieldNames(), std::vector<std::string>{"id"});
    }
}

TEST_F(LevelRequestsTest, ErrorPagesAndEmptyOrFailedTransfersSaveNothing)
{
    ClosedPort closed;
    const struct
    {
        const char* id;
        Reply reply;
        bool refusedConnection;
        const char* logged;
    } cases[] = {
        {"404", Reply{"<html>No such level</html>", 404}, false,
         "Error downloading map lvl-404: HTTP status 404\n"},
        {"500", Reply{"9_Service error.", 500}, false, "Error downloading map lvl-500: HTTP status 500\n"},
        {"0", Reply{"", 200}, false, "Error downloading map lvl-0: empty reply\n"},
        {"9", Reply{}, true, "Error downloading map lvl-9: Couldn't connect to server\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        // The downloader's answer is replaced for each case.
        server_.Answer("/gi/downloader.php", c.reply.body, c.reply.status);
        // The service address is switched for each case. In the refused case it points at the
        // closed port, so the transfer cannot connect.
        ScopedEnv service(kServiceUrlVariable, (c.refusedConnection ? closed.Url() : server_.Url()).c_str());
        const std::string file = std::string("lvl-") + c.id;
        // A file under the same name is written before each case and must survive the failure
        // untouched.
        home_.Write("Ravelwick/user/levels/" + file, "kept");
        // The request is accepted in every case; the failure only shows when check_level_requests
        // handles it.
        ASSERT_TRUE(requests_.RequestLevelDownload(kInstallPlay, Level(c.id, "lvl")));
        PumpUntilIdle();
        testing::internal::CaptureStderr();
        EXPECT_EQ(requests_.check_level_requests(), 0u);
        EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr(c.logged));
        EXPECT_EQ(requests_.get_level_request_status(), LevelRequests::kStatusNone);
        // A failed download leaves no name and status none.
        EXPECT_EQ(requests_.get_level_request_name(), "");
        EXPECT_EQ(TempDir::Read(Downloaded(file)), "kept");
    }
}

// Whatever comes back, only a whole level replaces the copy the player has.
TEST_F(LevelRequestsTest, RepliesThatAreNoWholeLevelLeaveTheOlderCopy)
{
    const std::string level = TwoBlockLevelFile();
    // Copies the valid level with one byte replaced at the given offset.
    const auto changed = [&level](size_t at, char value)
    {
        std::string bytes = level;
        bytes[at] = value;
        return bytes;
    };
    const struct
    {
        const char* id;
        std::string reply;
    } cases[] = {
        {"1", "<!DOCTYPE html><html><body>Level of the week</body></html>"},
        {"2", std::string("\x00\x9c\xff garbage \x01\x02", 15)},
        // A score list, as the backend answers other paths.
        {"3", std::string("VX_GSC1\0\0\0\0", 11)},
        {"4", level.substr(0, level.size() - 1)},
        {"5", level.substr(0, 16)},
        // Inside the second block's compressed data.
        {"6", changed(level.size() - 20, '\x55')},
        // More blocks than the offset table holds.
        {"7", changed(12, '\x03')},
        {"8", changed(0, 'W')},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        server_.Answer("/gi/downloader.php", c.reply);
        const std::string file = std::string("lvl-") + c.id;
        home_.Write("Ravelwick/user/levels/" + file, "the good copy");
        // Every reply is answered with status 200, so only the content check can reject it.
        ASSERT_TRUE(requests_.RequestLevelDownload(kInstallPlay, Level(c.id, "lvl")));
        PumpUntilIdle();
        testing::internal::CaptureStderr();
        EXPECT_EQ(requests_.check_level_requests(), 0u);
        EXPECT_THAT(testing::internal::GetCapturedStderr(),
                    HasSubstr("Error downloading map " + file + ": the reply is no level file\n"));
        EXPECT_EQ(requests_.get_level_request_status(), LevelRequests::kStatusNone);
        EXPECT_EQ(requests_.get_level_request_name(), "");
        EXPECT_EQ(TempDir::Read(Downloaded(file)), "the good copy");
    }
    // Each case's old copy remains and no other file appears, so the folder holds exactly one file
    // per case.
    EXPECT_EQ(DownloadedNames().size(), std::size(cases));
}

// The service's ids are decimal numbers of 32 bits; anything else is not sent.
TEST_F(LevelRequestsTest, IdsThatAreNoServiceNumbersAreNotRequested)
{
    const struct
    {
        std::string id;
        bool requested;
    } cases[] = {
        {"12", true},          {"0", true},   {"4294967295", true}, {"007", true},
        {"abc", false},        {"-1", false}, {"", false},          {"99999999999999999999", false},
        {"4294967296", false}, {"+5", false}, {"1 ", false},        {"0x1f", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        // IsServiceId accepts only plain decimal digits whose value fits in 32 bits unsigned.
        // Leading zeros pass; a sign, a space, hex or empty text do not. For example, 4294967295
        // passes and 4294967296 fails.
        EXPECT_EQ(IsServiceId(c.id), c.requested);
        // A fresh LevelRequests for each case limits Count to this case's single request.
        LevelRequests requests(&manager_);
        testing::internal::CaptureStderr();
        EXPECT_EQ(requests.RequestLevelDownload(kInstall, Level(c.id, "lvl")), c.requested);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(requests.Count(), c.requested ? 1u : 0u);
        EXPECT_EQ(log, c.requested
                           ? ""
                           : "Refused to download the level \"lvl\": \"" + c.id + "\" is no level id\n");
        // Runs any accepted download to its end before the next case.
        PumpUntilIdle();
    }
    const std::vector<ReceivedRequest> received = server_.Received();
    // Only the four accepted ids reach the server, in case order, so the third is the largest
    // 32-bit value.
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[2].Field("id"), "4294967295");
}

TEST_F(LevelRequestsTest, NamesThatWouldLeaveTheDownloadFolderAreNotRequested)
{
    // Each of these is refused for its name (a dot-dot path, a slash, a backslash, a leading dot
    // or a control character) or for an id that is no service number.
    const ProtocolRequest refused[] = {
        Level("1", "../../escape"), Level("../x", "a"),   Level("1", "sub/dir"), Level("1", "back\\slash"),
        Level("1", ".hidden"),      Level("1", "bell\a"), Level("1\n", "name"),
    };
    testing::internal::CaptureStderr();
    for (const ProtocolRequest& level : refused)
        EXPECT_FALSE(requests_.RequestLevelDownload(kInstall, level)) << level.name << " " << level.id;
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                HasSubstr("Refused to download a level as \"../../escape-1\"\n"));
    EXPECT_EQ(requests_.Count(), 0u);
    // Dots inside a name are fine.
    EXPECT_TRUE(requests_.RequestLevelDownload(kInstall, Level("3", "wow...level")));
    PumpUntilIdle();
    // Only the dotted name reaches the server.
    EXPECT_EQ(server_.Received().size(), 1u);
}

TEST_F(LevelRequestsTest, ADownloadThatNeverEndsStaysListedWithoutHoldingBackLaterOnes)
{
    server_.Route("/gi/downloader.php",
                  [](const ReceivedRequest& request) {
                      // Id 1 is held back 60 s, far past the loop's 20 s deadline, so it never
                      // finishes during the test.
                      return Reply{LevelBytes('x'), 200, request.Field("id") == "1" ? 60s : 0ms};
                  });
    ASSERT_TRUE(requests_.RequestLevelDownload(kInstall, Level("1", "stalled")));
    ASSERT_TRUE(requests_.RequestLevelDownload(kInstall, Level("2", "quick")));
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // check_level_requests runs on every pass, so the quick download is handled as soon as it
    // ends, even though the older stalled one is still running.
    while (requests_.get_level_request_status() == LevelRequests::kStatusNone &&
           std::chrono::steady_clock::now() < deadline)
    {
        manager_.Update();
        manager_.Wait(5);
        requests_.check_level_requests();
    }
    EXPECT_EQ(requests_.get_level_request_name(), "quick-2");
    // The stalled record is still listed. With nothing finished on this call, the status falls
    // back to none.
    EXPECT_EQ(requests_.check_level_requests(), 1u);
    EXPECT_EQ(requests_.get_level_request_status(), LevelRequests::kStatusNone);
    EXPECT_EQ(DownloadedNames(), std::set<std::string>{"quick-2"});
    // The list goes with the stalled transfer still running.
}

TEST_F(LevelRequestsTest, ALoadedReplayFindsItsLevel)
{
    TempDir game;
    // Game levels are looked up relative to the working directory, here a temporary game folder.
    // levels2 holds game levels and levels3 extra ones.
    ScopedWorkingDir inGame(game.path());
    game.Write("content/levels2/downhill", "level");
    game.Write("content/levels3/extra one", "level");
    // folder-5 is a directory, not a level, so the replay's level is treated as the shared level
    // with id 5 and is downloaded.
    game.Write("content/levels2/folder-5/inside", "a folder is no level");
    // This shared level is already saved, so its replay is ready without a download.
    home_.Write("Ravelwick/user/levels/shared-7", LevelBytes('7'));
    server_.Route("/backend2/get_replay.php", [](const ReceivedRequest& request)
                  { return Reply{"replay of " + request.Field("replay")}; });
    server_.Route("/gi/downloader.php",
                  [](const ReceivedRequest& request) { return Reply{LevelBytes(request.Field("id")[0])}; });

    const struct
    {
        std::string level;
        int32_t type;
        uint32_t status;
        const char* downloadedId; // the missing shared level's download, if one is made
        const char* downloadedAs;
    } cases[] = {
        {"downhill", ReplayLevelLocation::kGame, LevelRequests::kStatusReady, nullptr, nullptr},
        {kHiddenLevelName, ReplayLevelLocation::kGame, LevelRequests::kStatusReady, nullptr, nullptr},
        {"extra one", ReplayLevelLocation::kExtra, LevelRequests::kStatusReady, nullptr, nullptr},
        {"shared-7", ReplayLevelLocation::kShared, LevelRequests::kStatusReady, nullptr, nullptr},
        {"my-level-42", ReplayLevelLocation::kShared, LevelRequests::kStatusNone, "42", "my-level-42"},
        {"folder-5", ReplayLevelLocation::kShared, LevelRequests::kStatusNone, "5", "folder-5"},
        {"nodash", ReplayLevelLocation::kUnknown, LevelRequests::kStatusNone, nullptr, nullptr},
        // A replay's level name is someone else's text.
        {"../levels2/downhill", ReplayLevelLocation::kUnknown, LevelRequests::kStatusNone, nullptr, nullptr},
        {"../../x-1", ReplayLevelLocation::kUnknown, LevelRequests::kStatusNone, nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level);
        LevelRequests requests(&manager_);
        // Each case gets its own LevelRequests with the test loader, so the replay loads as soon
        // as it is handled.
        requests.SetReplayLoader(&LoadTestReplay);
        const size_t sent = server_.Received().size();
        ASSERT_TRUE(requests.RequestReplayDownload(kReplay, ProtocolRequest{kReplay, c.level, ""}));
        PumpUntilIdle();
        // When the shared level is missing, handling the replay queues its download, which stays
        // listed as one record.
        EXPECT_EQ(requests.check_level_requests(), c.downloadedId ? 1u : 0u);
        EXPECT_EQ(requests.get_level_request_type(), c.type);
        EXPECT_EQ(requests.get_level_request_status(), c.status);
        EXPECT_TRUE(requests.get_level_request_is_replay());
        EXPECT_EQ(requests.get_level_request_name(), c.level);
        // This second pump lets that level download finish.
        PumpUntilIdle();
        // The server must see the replay request, plus one download only when a shared level is
        // missing.
        ASSERT_EQ(server_.Received().size(), sent + (c.downloadedId ? 2 : 1));
        EXPECT_EQ(server_.Received()[sent].Field("replay"), c.level);
        if (!c.downloadedId)
            continue;
        // The missing level comes down as installPlay, and is ready to play once saved.
        EXPECT_EQ(server_.Received()[sent + 1].Field("id"), c.downloadedId);
        // Handling the finished download saves it under name-id and clears the list.
        EXPECT_EQ(requests.check_level_requests(), 0u);
        EXPECT_EQ(requests.get_level_request_status(), LevelRequests::kStatusReady);
        EXPECT_EQ(requests.get_level_request_name(), c.downloadedAs);
        EXPECT_EQ(TempDir::Read(Downloaded(c.downloadedAs)), LevelBytes(c.downloadedId[0]));
    }
}

TEST_F(LevelRequestsTest, ReplaysThatDoNotLoadAreDroppedAndReplaysWithoutASceneWait)
{
    server_.Route("/backend2/get_replay.php",
                  [](const ReceivedRequest& request)
                  {
                      const std::string id = request.Field("replay");
                      // "gone" is answered with a 404 whose body would otherwise load, so the
                      // status alone must drop it.
                      return id == "gone" ? Reply{"replay of downhill", 404} : Reply{id};
                  });
    server_.Answer("/gi/downloader.php", LevelBytes('l'));

    // Without a scene, a finished replay waits, and a level behind it goes first.
    ASSERT_TRUE(requests_.RequestReplayDownload(kReplay, ProtocolRequest{kReplay, "replay of nodash", ""}));
    ASSERT_TRUE(requests_.RequestLevelDownload(kInstall, Level("4", "behind")));
    PumpUntilIdle();
    // With no loader set, the finished replay stays listed; the level behind it is handled and
    // saved instead.
    EXPECT_EQ(requests_.check_level_requests(), 1u);
    EXPECT_EQ(requests_.get_level_request_name(), "behind-4");
    // The replay is still waiting, and the last handled record stays the level.
    EXPECT_EQ(requests_.check_level_requests(), 1u);
    EXPECT_FALSE(requests_.get_level_request_is_replay());
    requests_.SetReplayLoader(&LoadTestReplay);
    // Once a loader is set, the waiting replay loads. Its level name has no dash, so the level's
    // location is unknown.
    EXPECT_EQ(requests_.check_level_requests(), 0u);
    EXPECT_TRUE(requests_.get_level_request_is_replay());
    EXPECT_EQ(requests_.get_level_request_name(), "nodash");
    EXPECT_EQ(requests_.get_level_request_type(), ReplayLevelLocation::kUnknown);

    // Not a replay, or an error page: the record goes and the last replay's names stay.
    for (const char* id : {"not a replay", "gone"})
    {
        SCOPED_TRACE(id);
        ASSERT_TRUE(requests_.RequestReplayDownload(kReplay, ProtocolRequest{kReplay, id, ""}));
        PumpUntilIdle();
        testing::internal::CaptureStderr();
        EXPECT_EQ(requests_.check_level_requests(), 0u);
        // A replay that fails to load logs one line and leaves the names from the last replay that
        // loaded.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error loading replay\n");
        EXPECT_EQ(requests_.get_level_request_status(), LevelRequests::kStatusNone);
        EXPECT_EQ(requests_.get_level_request_name(), "nodash");
    }
}

TEST_F(LevelRequestsTest, ScriptsPollTheDownloadsThroughTheGlobals)
{
    server_.Answer("/gi/downloader.php", LevelBytes('s'));
    // Scripts reach requests_ through sharing, which is registered on the test engine.
    ScriptLevelSharing sharing(requests_);
    ScriptTestEngine script([&sharing](AngelScript::asIScriptEngine* engine)
                            { SetLevelSharing(engine, &sharing); });
    ASSERT_EQ(script.registrationMessages(), "");
    ASSERT_TRUE(requests_.RequestLevelDownload(kInstallPlay, Level("8", "scripted")));
    // Sets the type that scripts read through get_level_request_type; kTypeLevel comes out as 1.
    requests_.SetRequestType(LevelRequests::kTypeLevel);
    const std::string poll = R"(
        string test()
        {
            uint left = check_level_requests();
            return "" + left + " " + level_request_status + " " + get_level_request_type() + " " +
                   (level_request_is_replay ? "replay" : "level") + " [" + get_level_request_name() + "]";
        }
    )";
    // Before any pump one record is left and nothing has a name. After pumping, the script's own
    // check_level_requests call saves the download, giving status 2 (the installPlay ready status)
    // and the file name scripted-8.
    EXPECT_EQ(script.Text(poll), "1 0 1 level []");
    PumpUntilIdle();
    EXPECT_EQ(script.Text(poll), "0 2 1 level [scripted-8]");
}
