/*
 * Drives the score service through the engine's own request client. Accounts register and log in,
 * runs go out signed with the login key and the level file's identity, and lists and replays are
 * read back with the engine's parsers. Join, LogInAgain, Submit and Scores share the global
 * g_session_key. A login leaves its key there, LogInAgain copies it into the Player, and Submit
 * puts that copy back just before signing. So each Player must come from Join or LogInAgain before
 * it submits. Replies start with a numeric code, "0_" meaning accepted. Some tests restart the
 * service around edits to its stored file or level folder.
 */
#include "service/sqlite_db.h"
#include "tests/service/service_client.h"

#include "wire/level_hash.h"
#include "world/level_control/level_control.h"
#include "world/scene/scene.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace
{
struct Player
{
    // Holds the name as registered, the id the backend login returned, and the session key that
    // login left in g_session_key.
    std::string name;
    uint32_t id = 0;
    std::string key;
};

struct Result
{
    // Brace lists give the fields in this order, so {5, 4, 81234} is score1 5, score2 4 and time
    // 81234.
    uint32_t score1, score2, time;
};

using Change = std::function<void(qo_http_request&)>;

// Levels missing from kKnownLevels still get a fixed 16-character identity, so a signature can be
// built and the service's own answer is what gets tested.
std::string IdentityOf(const std::string& level)
{
    const auto known = kKnownLevels.find(level);
    return known != kKnownLevels.end() ? known->second : "00000000deadbeef";
}

class ServiceScoresTest : public ServiceFixture
{
protected:
    Player Join(const std::string& name)
    {
        // The service answers a successful registration with "0".
        EXPECT_EQ(
            Engine().SendText("/gi/register.php",
                              {{"username", name}, {"password", "pw"}, {"email", name + "@example.org"}}),
            "0");
        return LogInAgain(name);
    }

    // A password login, then the backend login that it allows.
    Player LogInAgain(const std::string& name)
    {
        EXPECT_EQ(Engine().SendText("/gi/login.php", {{"username", name}, {"password", "pw"}}), "0");
        RequestRef login = Engine().Send("/backend1/login_vorne_debug.php", BackendLoginForm(name));
        EXPECT_EQ(login->ParseLoginData(), 1u);
        // The key is read at once, because the next login overwrites g_session_key.
        return {name, login->UserId(), g_session_key};
    }

    // The run submitted as the game submits it: the script's fields and the replay, signed by the engine
    // with the player's login key; `change` then alters the form before it goes.
    std::string Submit(const Player& player, const std::string& level, const Result& result,
                       const Change& change = {}, const std::string& identity = {})
    {
        const FormFields fields = {{"user", std::to_string(player.id)},
                                   {"character", "2"},
                                   {"level", level},
                                   {"score1", std::to_string(result.score1)},
                                   {"score2", std::to_string(result.score2)},
                                   {"time", std::to_string(result.time)},
                                   {"replay", ReplayFile(level)}};
        return Engine()
            .Send("/backend1/submit_score.php", fields,
                  [&](qo_http_request& request)
                  {
                      // Other logins may have replaced the global since this player logged in.
                      // Setting the key here, before AddSignedScore, makes the signature this
                      // player's.
                      g_session_key = player.key;
                      request.AddSignedScore(identity.empty() ? IdentityOf(level) : identity);
                      // The change runs after signing. Overwriting a signed field therefore breaks
                      // the signature, and a case that wants a valid one signs again itself.
                      if (change)
                          change(request);
                  })
            ->get_result_string();
    }

    ScoreLists Scores(const std::string& level, const FormFields& extra = {})
    {
        FormFields form = {{"level", level}};
        // Extra fields, such as the asking player's id, go after the level field.
        form.insert(form.end(), extra.begin(), extra.end());
        return ReadScoreLists(*Engine().Send("/backend2/get_scores.php", form));
    }
};

std::vector<std::string> Names(const std::vector<http_score>& rows)
{
    std::vector<std::string> names;
    for (const http_score& row : rows)
        names.push_back(row.user_name + "#" + std::to_string(row.rank) + "@" + std::to_string(row.time));
    return names;
}

TEST_F(ServiceScoresTest, ASignedScoreIsKeptAndItsReplayServedWithItsOwnersName)
{
    const Player ann = Join("ann");
    const std::string reply = Submit(ann, "downhill", {5, 4, 81234});
    ASSERT_THAT(reply, StartsWith("0_"));
    // The accepted reply is "0_" followed by the replay id, so dropping two characters leaves the
    // id.
    const std::string replayId = reply.substr(2);

    const ScoreLists list = Scores("downhill");
    ASSERT_EQ(list.parsed, 1u);
    ASSERT_EQ(list.lists[0].size(), 1u);
    const http_score& row = list.lists[0][0];
    EXPECT_EQ(row.user_name, "ann");
    EXPECT_EQ(row.user_uid, ann.id);
    EXPECT_EQ(std::to_string(row.replay_uid), replayId);
    EXPECT_EQ(row.character_id, 2u);
    EXPECT_EQ(row.score1, 5u);
    EXPECT_EQ(row.score2, 4u);
    EXPECT_EQ(row.time, 81234u);
    EXPECT_EQ(row.rank, 1u);

    RequestRef served = Engine().Send("/backend1/get_replay.php", {{"replay", replayId}});
    ASSERT_TRUE(served->ParseReplay());
    EXPECT_EQ(served->ReplayUserName(), "ann");
    // The served body is a fixed header, then the owner's name, then the submitted replay file
    // unchanged. ReplayFileOffset points just past the name.
    EXPECT_EQ(served->get_result_string(),
              std::string("VX_RPL2\x03\x00", 9) + "ann" + ReplayFile("downhill"));
    EXPECT_EQ(served->get_result_string().substr(served->ReplayFileOffset()), ReplayFile("downhill"));

    // A missing id, a non-numeric id and an empty id all get "VX_RPL0", which does not parse.
    for (const std::string& id : {std::string("999"), std::string("x1"), std::string()})
    {
        RequestRef missing = Engine().Send("/backend1/get_replay.php", {{"replay", id}});
        EXPECT_FALSE(missing->ParseReplay()) << id;
        EXPECT_EQ(missing->get_result_string(), "VX_RPL0") << id;
    }
}

TEST_F(ServiceScoresTest, SubmissionsThatFailACheckAreRefusedAndNothingIsKept)
{
    const Player ann = Join("ann");
    const Player ben = Join("ben");
    // This second login gives Ben another session and key. The last two submits show that both
    // keys still sign.
    const Player benAgain = LogInAgain("ben");
    const std::string downhill = kKnownLevels.at("downhill");
    // Builds a Change that overwrites one form field after signing.
    const auto set = [](const char* name, const std::string& value)
    { return [=](qo_http_request& request) { request.add_var(name, value); }; };

    // Each case pairs the expected reply with a change to an otherwise valid submission. Blanking
    // v0 reads as a bad signature, and blanking v1 as no login.
    const std::pair<const char*, Change> cases[] = {
        {"6_The score's signature does not match.",
         [](qo_http_request& request) { request.AddSignedScore(kKnownLevels.at("cliffs")); }},
        {"6_The score's signature does not match.", set("score1", "6")},
        {"6_The score's signature does not match.", set("v0", "")},
        {"7_Not logged in.", set("user", std::to_string(ben.id))},
        {"7_Not logged in.",
         [&](qo_http_request& request)
         {
             // A key that no login gave out.
             g_session_key = "0123456789abcdef";
             // The form is signed again with a key no login gave out, so only the key is wrong.
             request.AddSignedScore(downhill);
         }},
        {"7_Not logged in.", set("v1", "")},
        {"5_Unknown level.",
         [](qo_http_request& request)
         {
             // The whole form is moved to meadow with a matching replay and signed again, so only
             // the service not knowing that level is left.
             request.add_var("level", "meadow");
             request.add_var("replay", ReplayFile("meadow"));
             request.AddSignedScore(IdentityOf("meadow"));
         }},
        {"2_The replay is of another level.", set("replay", ReplayFile("cliffs"))},
        {"2_The replay is not valid.", set("replay", "VX_RPL1 not a replay")},
        {"2_The replay is not valid.", set("replay", "")},
        {"2_The replay is not valid.",
         set("replay", ReplayFile("downhill") + std::string(ServiceServer::kMaxReplayBytes, 'z'))},
        {"2_The score's fields are not valid.", set("score1", "256")},
        {"2_The score's fields are not valid.", set("character", "65536")},
        {"2_The score's fields are not valid.", set("time", "-1")},
        {"2_The score's fields are not valid.", set("time", "4294967296")},
        {"2_The score's fields are not valid.", set("user", "")},
        {"2_The score's fields are not valid.", set("level", "../downhill")},
    };
    // Every case starts from the same run of 5, 5 and 700.
    for (const auto& [expected, change] : cases)
        EXPECT_EQ(Submit(ann, "downhill", {5, 5, 700}, change), expected) << expected;
    const ScoreLists list = Scores("downhill");
    EXPECT_THAT(list.lists[0], IsEmpty());
    EXPECT_EQ(list.total, 0u);

    // The refusals kept nothing and left Ann's session usable: the unchanged run is accepted.
    EXPECT_THAT(Submit(ann, "downhill", {5, 5, 700}), StartsWith("0_"));
    // Each login is a session of its own: a second one leaves the first signing.
    EXPECT_THAT(Submit(benAgain, "downhill", {5, 5, 700}), StartsWith("0_"));
    EXPECT_THAT(Submit(ben, "downhill", {5, 5, 600}), StartsWith("0_"));
}

// Grades order the first pair of lists (the faster run breaks a tie), time the second; each player counts
// with their best run by that order, and the asking player gets their own entry and rank.
TEST_F(ServiceScoresTest, ListsRankEachPlayersBestRunByGradesAndBySpeed)
{
    const Player ann = Join("ann");
    const Player ben = Join("ben");
    const Player cat = Join("cat");
    // On grades, Cat's 5,5 at 800 beats Ann's 5,5 at 900 on time. Ann counts with 5,5/900 rather
    // than 5,4/700, and Ben's 4,5 comes third. On speed the order is Ben 600, Ann 700, Cat 800.
    for (const auto& [player, result] : std::vector<std::pair<Player, Result>>{
             {ann, {5, 5, 900}}, {ann, {5, 4, 700}}, {ben, {4, 5, 600}}, {cat, {5, 5, 800}}})
        ASSERT_THAT(Submit(player, "downhill", result), StartsWith("0_"));
    // A run on another level must not count toward downhill's total of 3.
    ASSERT_THAT(Submit(ben, "cliffs", {1, 1, 100}), StartsWith("0_"));

    const ScoreLists mine = Scores("downhill", {{"user", std::to_string(ann.id)}});
    ASSERT_EQ(mine.parsed, 1u);
    EXPECT_THAT(Names(mine.lists[0]), ElementsAre("cat#1@800", "ann#2@900", "ben#3@600"));
    // Lists 1 and 3 hold only the asking player's own row, with their rank in the full list.
    EXPECT_THAT(Names(mine.lists[1]), ElementsAre("ann#2@900"));
    EXPECT_THAT(Names(mine.lists[2]), ElementsAre("ben#1@600", "ann#2@700", "cat#3@800"));
    EXPECT_THAT(Names(mine.lists[3]), ElementsAre("ann#2@700"));
    EXPECT_EQ(mine.rankSs, 2u);
    EXPECT_EQ(mine.rankSpeed, 2u);
    EXPECT_EQ(mine.total, 3u);

    // Without a user field, lists 1 and 3 stay empty and the ranks are 0.
    const ScoreLists anyone = Scores("downhill");
    EXPECT_EQ(anyone.lists[0].size(), 3u);
    EXPECT_THAT(anyone.lists[1], IsEmpty());
    EXPECT_THAT(anyone.lists[3], IsEmpty());
    EXPECT_EQ(anyone.rankSs, 0u);

    // An id with no run on the level gets no own row and rank 0.
    const ScoreLists stranger = Scores("downhill", {{"user", std::to_string(cat.id + 100)}});
    EXPECT_THAT(stranger.lists[1], IsEmpty());
    EXPECT_EQ(stranger.rankSpeed, 0u);

    const ScoreLists empty = Scores("nowhere");
    EXPECT_EQ(empty.parsed, 1u);
    EXPECT_EQ(empty.total, 0u);
    EXPECT_THAT(empty.lists[0], IsEmpty());

    // A path-like level, an empty level and a non-numeric user are each refused with the same
    // error, and nothing parses.
    for (const FormFields& bad : {FormFields{{"level", "../downhill"}}, FormFields{{"level", ""}},
                                  FormFields{{"level", "downhill"}, {"user", "ann"}}})
    {
        RequestRef refused = Engine().Send("/backend2/get_scores.php", bad);
        EXPECT_EQ(refused->parse_score_list(), 0u);
        EXPECT_EQ(refused->get_error_string(), "Database error retrieving scores.");
    }
}

TEST_F(ServiceScoresTest, ListsHoldTheBestTenAndTheAskingPlayerFarBelow)
{
    std::vector<Player> players;
    // Equal grades make time decide, so p0 at 1000 ranks first and p11 at 1011 ranks twelfth.
    for (uint32_t i = 0; i < 12; ++i)
    {
        players.push_back(Join("p" + std::to_string(i)));
        ASSERT_THAT(Submit(players.back(), "cliffs", {9, 9, 1000 + i}), StartsWith("0_"));
    }
    const ScoreLists list = Scores("cliffs", {{"user", std::to_string(players.back().id)}});
    EXPECT_EQ(list.lists[0].size(), 10u);
    // Only ten rows come back, and the last of them has rank 10.
    EXPECT_EQ(list.lists[2].back().rank, 10u);
    // p11 asks, so its row comes back even though it is ranked below the ten.
    EXPECT_THAT(Names(list.lists[1]), ElementsAre("p11#12@1011"));
    EXPECT_EQ(list.rankSpeed, 12u);
    EXPECT_EQ(list.total, 12u);
}

TEST_F(ServiceScoresTest, EverythingIsStillThereAfterTheServiceRestarts)
{
    const Player ann = Join("ann");
    ASSERT_THAT(Submit(ann, "downhill", {3, 2, 500}), StartsWith("0_"));
    StopService();
    StartService();
    EXPECT_THAT(Names(Scores("downhill").lists[0]), ElementsAre("ann#1@500"));
    // The account's password survives the restart.
    EXPECT_EQ(Engine().SendText("/gi/login.php", {{"username", "ann"}, {"password", "pw"}}), "0");
    // The login key of before the restart still signs.
    EXPECT_THAT(Submit(ann, "downhill", {3, 3, 400}), StartsWith("0_"));
}

// A file from before the service kept each player's best runs apart: its runs are ranked after the
// upgrade, and the login key its accounts held still signs.
TEST_F(ServiceScoresTest, AFileFromBeforeTheBestRunsWereKeptIsBroughtUpToDate)
{
    const Player ann = Join("ann");
    const Player ben = Join("ben");
    for (const auto& [player, result] :
         std::vector<std::pair<Player, Result>>{{ann, {5, 5, 900}}, {ann, {5, 4, 700}}, {ben, {4, 5, 600}}})
        ASSERT_THAT(Submit(player, "downhill", result), StartsWith("0_"));
    StopService();
    {
        SqliteDatabase db;
        ASSERT_TRUE(db.Open((data_ / "service" / ServiceStore::kFileName).string()));
        // The derived tables and sessions are emptied.
        ASSERT_TRUE(db.Execute("DELETE FROM best_runs; DELETE FROM level_players; DELETE FROM sessions;"));
        // Only Ann's key is written back into accounts. That is why Ben is refused after the
        // restart while Ann still signs.
        SqliteStatement key(db, "UPDATE accounts SET session_key = ?1 WHERE name = 'ann'");
        key.BindBlob(1, ann.key);
        ASSERT_TRUE(key.Run());
    }
    StartService();
    const ScoreLists mine = Scores("downhill", {{"user", std::to_string(ben.id)}});
    // Rebuilt from the kept runs, Ann's 5,5/900 leads on grades. On speed, Ann counts with her 700
    // run behind Ben's 600.
    EXPECT_THAT(Names(mine.lists[0]), ElementsAre("ann#1@900", "ben#2@600"));
    EXPECT_THAT(Names(mine.lists[2]), ElementsAre("ben#1@600", "ann#2@700"));
    EXPECT_THAT(Names(mine.lists[3]), ElementsAre("ben#1@600"));
    EXPECT_EQ(mine.total, 2u);
    // Ann's faster run moves Ben down the speed list that his own ranks were read from.
    EXPECT_THAT(Submit(ann, "downhill", {5, 5, 500}), StartsWith("0_"));
    EXPECT_EQ(Submit(ben, "downhill", {5, 5, 500}), "7_Not logged in.");
    const ScoreLists after = Scores("downhill", {{"user", std::to_string(ben.id)}});
    EXPECT_THAT(Names(after.lists[0]), ElementsAre("ann#1@500", "ben#2@600"));
    // Ann's 5,5/500 is now fastest, so Ben's own speed row moves to rank 2.
    EXPECT_THAT(Names(after.lists[3]), ElementsAre("ben#2@600"));
    EXPECT_EQ(after.rankSpeed, 2u);
}

// The service knows a level by the hash of its file, as the engine that loaded it does.
TEST_F(ServiceScoresTest, ASignedScoreForARealLevelFileIsCheckedAgainstThatFile)
{
    // Saves meadow with one tile whose sprite is the argument, then returns the hash of the saved
    // file. A different sprite gives different bytes and so a different identity.
    const auto saveLevel = [this](int sprite)
    {
        ScopedWorkingDir cwd(data_.path());
        qo_scene* scene = new qo_scene({}, 21, 25, "meadow");
        scene->update();
        scene->set_tile(2, 3, 19, true, 0, 1, uint8_t(sprite), 0);
        SaveLevel(*scene);
        scene->Release();
        return LevelIdentityOfFile((data_ / "content/levels2/meadow").string());
    };
    const std::string identity = saveLevel(5);
    ASSERT_EQ(identity.size(), 16u);
    StopService();
    const std::string folder = (data_ / "content/levels2").string();
    // After the restart the service takes level identities from the files in this folder only.
    levelIdentity_ = [folder](const std::string& level) { return LevelIdentityInFolders({folder}, level); };
    StartService();

    const Player ann = Join("ann");
    EXPECT_THAT(Submit(ann, "meadow", {5, 5, 900}, {}, identity), StartsWith("0_"));
    // Downhill has no file in that folder, so it is unknown.
    EXPECT_EQ(Submit(ann, "downhill", {5, 5, 900}), "5_Unknown level.");
    // Another file of the same name is another level: the old identity no longer signs for it.
    ASSERT_NE(saveLevel(6), identity);
    EXPECT_EQ(Submit(ann, "meadow", {5, 5, 800}, {}, identity), "6_The score's signature does not match.");
    // Only the run signed with the matching identity was kept.
    EXPECT_THAT(Names(Scores("meadow").lists[0]), ElementsAre("ann#1@900"));
}

// A level shared through the service is played under "<name>-<id>" and signed with the hash of the file the
// game downloaded, which is the file that was shared.
TEST_F(ServiceScoresTest, AScoreOnALevelSharedThroughTheServiceIsCheckedAgainstTheSharedFile)
{
    const std::string level = LevelFile("hills");
    // The first upload gets id 1, and the service names the level "<name>-<id>".
    ASSERT_EQ(Engine().SendText(
                  "/gi/uploaderBackend.php",
                  {{"name", "Green Hills"}, {"token", "AbCdEf0123456789"}, {"type", "1"}, {"data", level}}),
              "0_Green Hills-1");
    // The identity is hashed from the uploaded bytes, as the game hashes the file it downloads.
    const std::string identity =
        LevelIdentityText(HashLevelBytes(reinterpret_cast<const uint8_t*>(level.data()), level.size()));

    const Player ann = Join("ann");
    EXPECT_THAT(Submit(ann, "Green Hills-1", {5, 5, 900}, {}, identity), StartsWith("0_"));
    struct Case
    {
        const char* level;
        const char* reply;
    };
    const Case cases[] = {
        {"Green Hills-2", "5_Unknown level."},  // no such upload
        {"Red Hills-1", "5_Unknown level."},    // the upload has another name
        {"Green Hills", "5_Unknown level."},    // no id
        {"Green Hills-1x", "5_Unknown level."}, // not an id
    };
    for (const Case& c : cases)
        EXPECT_EQ(Submit(ann, c.level, {5, 5, 900}, {}, identity), c.reply) << c.level;
    // A name that resolves correctly with a wrong identity fails the signature check, not the
    // level lookup.
    EXPECT_EQ(Submit(ann, "Green Hills-1", {5, 5, 800}, {}, "00000000deadbeef"),
              "6_The score's signature does not match.");
    EXPECT_THAT(Names(Scores("Green Hills-1").lists[0]), ElementsAre("ann#1@900"));
}
} // namespace
