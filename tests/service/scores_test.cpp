#include "tests/service/service_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace
{
struct Player
{
    std::string name;
    uint32_t id = 0;
    std::string key;
};

struct Result
{
    uint32_t score1, score2, time;
};

class ScoresTest : public ServiceFixture
{
protected:
    Player Join(const std::string& name)
    {
        EXPECT_EQ(Post("/gi/register.php",
                       {{"username", name}, {"password", "pw"}, {"email", name + "@example.org"}})
                      .body,
                  "0");
        const LoginData login =
            ReadLoginData(Post("/backend1/login_vorne_debug.php", BackendLoginForm(name)).body);
        EXPECT_EQ(login.status, '1');
        return {name, login.userId, login.key};
    }

    SignedScoreFields Fields(const Player& player, const std::string& level, const Result& run) const
    {
        return {std::to_string(player.id), "2", level, std::to_string(run.score1), std::to_string(run.score2),
                std::to_string(run.time)};
    }

    std::string Submit(const Player& player, const std::string& level, const Result& run)
    {
        return Post("/backend1/submit_score.php",
                    SignedScoreForm(Fields(player, level, run), ReplayFile(level), player.key,
                                    kKnownLevels.at(level)))
            .body;
    }

    ScoreListReply Scores(const std::string& level, const FormFields& extra = {})
    {
        FormFields form = {{"level", level}};
        form.insert(form.end(), extra.begin(), extra.end());
        return ReadScoreList(Post("/backend2/get_scores.php", form).body);
    }
};

std::vector<std::string> Names(const std::vector<ScoreRow>& rows)
{
    std::vector<std::string> names;
    for (const ScoreRow& row : rows)
        names.push_back(row.name + "#" + std::to_string(row.rank) + "@" + std::to_string(row.time));
    return names;
}

TEST_F(ScoresTest, ASignedScoreIsKeptAndItsReplayServedWithItsOwnersName)
{
    const Player ann = Join("ann");
    const std::string reply = Submit(ann, "downhill", {5, 4, 81234});
    ASSERT_THAT(reply, StartsWith("0_"));
    const std::string replayId = reply.substr(2);

    const ScoreListReply list = Scores("downhill");
    ASSERT_EQ(list.status, '1');
    EXPECT_EQ(list.version, 2u);
    ASSERT_EQ(list.lists[0].size(), 1u);
    const ScoreRow& row = list.lists[0][0];
    EXPECT_EQ(row.name, "ann");
    EXPECT_EQ(row.userId, ann.id);
    EXPECT_EQ(std::to_string(row.replayId), replayId);
    EXPECT_EQ(row.character, 2u);
    EXPECT_EQ(row.score1, 5u);
    EXPECT_EQ(row.score2, 4u);
    EXPECT_EQ(row.time, 81234u);
    EXPECT_EQ(row.rank, 1u);

    const std::string served = Post("/backend1/get_replay.php", {{"replay", replayId}}).body;
    EXPECT_EQ(served, std::string("VX_RPL2\x03\x00", 9) + "ann" + ReplayFile("downhill"));

    for (const std::string& id : {std::string("999"), std::string("x1"), std::string()})
        EXPECT_EQ(Post("/backend1/get_replay.php", {{"replay", id}}).body, "VX_RPL0") << id;
}

TEST_F(ScoresTest, SubmissionsThatFailACheckAreRefusedAndNothingIsKept)
{
    const Player ann = Join("ann");
    const Player ben = Join("ben");
    const std::string staleKey = ben.key;
    const Player benAgain{
        "ben", ben.id,
        ReadLoginData(Post("/backend1/login_vorne_debug.php", BackendLoginForm("ben")).body).key};
    const Result run{5, 5, 700};
    const auto signedForm = [&](const Player& player, const std::string& level, const std::string& identity)
    { return SignedScoreForm(Fields(player, level, run), ReplayFile(level), player.key, identity); };
    const auto with = [](FormFields form, const std::string& name, const std::string& value)
    {
        for (auto& field : form)
            if (field.first == name)
                field.second = value;
        return form;
    };
    const FormFields good = signedForm(ann, "downhill", kKnownLevels.at("downhill"));

    const std::pair<const char*, FormFields> cases[] = {
        {"6_The score's signature does not match.", signedForm(ann, "downhill", kKnownLevels.at("cliffs"))},
        {"6_The score's signature does not match.", with(good, "score1", "6")},
        {"6_The score's signature does not match.", with(good, "v0", "")},
        {"7_Not logged in.", with(good, "user", std::to_string(ben.id))},
        {"7_Not logged in.", signedForm({"ben", ben.id, staleKey}, "downhill", kKnownLevels.at("downhill"))},
        {"7_Not logged in.", with(good, "v1", "")},
        {"5_Unknown level.", with(with(good, "level", "meadow"), "replay", ReplayFile("meadow"))},
        {"2_The replay is of another level.", with(good, "replay", ReplayFile("cliffs"))},
        {"2_The replay is not valid.", with(good, "replay", "VX_RPL1 not a replay")},
        {"2_The replay is not valid.", with(good, "replay", "")},
        {"2_The replay is not valid.",
         with(good, "replay", ReplayFile("downhill") + std::string(ServiceServer::kMaxReplayBytes, 'z'))},
        {"2_The score's fields are not valid.", with(good, "score1", "256")},
        {"2_The score's fields are not valid.", with(good, "character", "65536")},
        {"2_The score's fields are not valid.", with(good, "time", "-1")},
        {"2_The score's fields are not valid.", with(good, "time", "4294967296")},
        {"2_The score's fields are not valid.", with(good, "user", "")},
        {"2_The score's fields are not valid.", with(good, "level", "../downhill")},
    };
    for (const auto& [expected, form] : cases)
        EXPECT_EQ(Post("/backend1/submit_score.php", form).body, expected) << expected;
    const ScoreListReply list = Scores("downhill");
    EXPECT_THAT(list.lists[0], IsEmpty());
    EXPECT_EQ(list.total, 0u);

    EXPECT_THAT(Post("/backend1/submit_score.php", good).body, StartsWith("0_"));
    EXPECT_THAT(Submit(benAgain, "downhill", run), StartsWith("0_"));
}

// Result order the first pair of lists (the faster run breaks a tie), time the second; each player counts
// with their best run by that order, and the asking player gets their own entry and rank.
TEST_F(ScoresTest, ListsRankEachPlayersBestRunByGradesAndBySpeed)
{
    const Player ann = Join("ann");
    const Player ben = Join("ben");
    const Player cat = Join("cat");
    for (const auto& [player, run] : std::vector<std::pair<Player, Result>>{
             {ann, {5, 5, 900}}, {ann, {5, 4, 700}}, {ben, {4, 5, 600}}, {cat, {5, 5, 800}}})
        ASSERT_THAT(Submit(player, "downhill", run), StartsWith("0_"));
    ASSERT_THAT(Submit(ben, "cliffs", {1, 1, 100}), StartsWith("0_"));

    const ScoreListReply mine = Scores("downhill", {{"user", std::to_string(ann.id)}});
    ASSERT_EQ(mine.status, '1');
    EXPECT_THAT(Names(mine.lists[0]), ElementsAre("cat#1@800", "ann#2@900", "ben#3@600"));
    EXPECT_THAT(Names(mine.lists[1]), ElementsAre("ann#2@900"));
    EXPECT_THAT(Names(mine.lists[2]), ElementsAre("ben#1@600", "ann#2@700", "cat#3@800"));
    EXPECT_THAT(Names(mine.lists[3]), ElementsAre("ann#2@700"));
    EXPECT_EQ(mine.rankSs, 2u);
    EXPECT_EQ(mine.rankSpeed, 2u);
    EXPECT_EQ(mine.total, 3u);

    const ScoreListReply anyone = Scores("downhill");
    EXPECT_EQ(anyone.lists[0].size(), 3u);
    EXPECT_THAT(anyone.lists[1], IsEmpty());
    EXPECT_THAT(anyone.lists[3], IsEmpty());
    EXPECT_EQ(anyone.rankSs, 0u);

    const ScoreListReply stranger = Scores("downhill", {{"user", std::to_string(cat.id + 100)}});
    EXPECT_THAT(stranger.lists[1], IsEmpty());
    EXPECT_EQ(stranger.rankSpeed, 0u);

    const ScoreListReply empty = Scores("nowhere");
    EXPECT_EQ(empty.status, '1');
    EXPECT_EQ(empty.total, 0u);
    EXPECT_THAT(empty.lists[0], IsEmpty());

    for (const FormFields& bad : {FormFields{{"level", "../downhill"}}, FormFields{{"level", ""}},
                                  FormFields{{"level", "downhill"}, {"user", "ann"}}})
        EXPECT_EQ(ReadScoreList(Post("/backend2/get_scores.php", bad).body).status, '0');
}

TEST_F(ScoresTest, ListsHoldTheBestTenAndTheAskingPlayerFarBelow)
{
    std::vector<Player> players;
    for (uint32_t i = 0; i < 12; ++i)
    {
        players.push_back(Join("p" + std::to_string(i)));
        ASSERT_THAT(Submit(players.back(), "cliffs", {9, 9, 1000 + i}), StartsWith("0_"));
    }
    const ScoreListReply list = Scores("cliffs", {{"user", std::to_string(players.back().id)}});
    EXPECT_EQ(list.lists[0].size(), 10u);
    EXPECT_EQ(list.lists[2].back().rank, 10u);
    EXPECT_THAT(Names(list.lists[1]), ElementsAre("p11#12@1011"));
    EXPECT_EQ(list.rankSpeed, 12u);
    EXPECT_EQ(list.total, 12u);
}

TEST_F(ScoresTest, EverythingIsStillThereAfterTheServiceRestarts)
{
    const Player ann = Join("ann");
    ASSERT_THAT(Submit(ann, "downhill", {3, 2, 500}), StartsWith("0_"));
    StopService();
    StartService();
    EXPECT_THAT(Names(Scores("downhill").lists[0]), ElementsAre("ann#1@500"));
    EXPECT_EQ(Post("/gi/login.php", {{"username", "ann"}, {"password", "pw"}}).body, "0");
    // The login key of before the restart still signs.
    EXPECT_THAT(Submit(ann, "downhill", {3, 3, 400}), StartsWith("0_"));
}
} // namespace
