/*
 * Writes score lists into a reply, reads back the counts and each row's bit position, then decodes
 * each row from its position. Read checks the reply and records where every row starts.
 * ReadScoreRow then decodes one row from the raw bytes at such a position, so rows are read one at
 * a time from the same buffer. The second test pins which outcome each kind of bad reply gets, and
 * that none of them yields positions.
 */
#include "wire/score_list_reply.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Every field is offset by the row index, so a row decoded from the wrong position would show.
ScoreRow Row(uint32_t i, const std::string& name)
{
    ScoreRow row;
    row.user_name = name;
    row.score_uid = 100 + i;
    row.rank = i + 1;
    row.user_uid = 200 + i;
    row.replay_uid = 300 + i;
    row.character_id = 40000 + i;
    row.score1 = 4;
    row.score2 = 3;
    row.time = 5000 + i;
    return row;
}

ScoreListReply Read(const std::string& reply)
{
    return ReadScoreListReply(reinterpret_cast<const uint8_t*>(reply.data()), reply.size());
}

std::optional<ScoreRow> RowAt(const std::string& reply, uint32_t position)
{
    return ReadScoreRow(reinterpret_cast<const uint8_t*>(reply.data()), reply.size(), position);
}

TEST(ScoreListReply, ReadsBackListAfterListWhatWasWritten)
{
    ScoreListRows lists;
    lists.ss = {Row(0, "ann"), Row(1, "bob")};
    lists.ssUser = {Row(2, "")};
    // The 40-letter name is longer than kScoreNameLimit and comes back cut to it. The speed list
    // stays empty, and its count reads zero.
    lists.speedUser = {Row(3, "dan"), Row(4, std::string(40, 'e')), Row(5, "fay")};
    lists.rankSs = 7;
    lists.rankSpeed = 9;
    lists.total = 1234;
    const std::string reply = WriteScoreListReply(lists);

    const ScoreListReply read = Read(reply);
    ASSERT_EQ(read.outcome, ReplyRead::Read);
    EXPECT_EQ(read.counts.ss, 2u);
    EXPECT_EQ(read.counts.ssUser, 1u);
    EXPECT_EQ(read.counts.speed, 0u);
    EXPECT_EQ(read.counts.speedUser, 3u);
    EXPECT_EQ(read.counts.rankSs, 7u);
    EXPECT_EQ(read.counts.rankSpeed, 9u);
    EXPECT_EQ(read.counts.total, 1234u);
    // The rows come back in the order ss, ssUser, speedUser, matching the names array below.
    ASSERT_EQ(read.positions.size(), 6u);

    const std::string names[] = {"ann", "bob", "", "dan", std::string(kScoreNameLimit, 'e'), "fay"};
    for (uint32_t i = 0; i < 6; ++i)
    {
        const std::optional<ScoreRow> row = RowAt(reply, read.positions[i]);
        ASSERT_TRUE(row.has_value()) << i;
        EXPECT_EQ(row->user_name, names[i]) << i;
        EXPECT_EQ(row->score_uid, 100 + i) << i;
        EXPECT_EQ(row->rank, i + 1) << i;
        EXPECT_EQ(row->user_uid, 200 + i) << i;
        EXPECT_EQ(row->replay_uid, 300 + i) << i;
        EXPECT_EQ(row->character_id, 40000 + i) << i;
        EXPECT_EQ(row->score1, 4) << i;
        EXPECT_EQ(row->score2, 3) << i;
        EXPECT_EQ(row->time, 5000 + i) << i;
    }
    // Positions are bit offsets: the reply's size times eight lies just past its end, so no row is
    // read there.
    EXPECT_FALSE(RowAt(reply, static_cast<uint32_t>(reply.size() * 8)).has_value());
}

TEST(ScoreListReply, RefusalsAndDamageAreToldApart)
{
    ScoreListRows lists;
    lists.ss = {Row(0, "ann"), Row(1, "bob")};
    const std::string whole = WriteScoreListReply(lists);
    std::string otherVersion = whole;
    // Byte 7 follows the 7-byte magic, as the "VX_LGN1" case shows by replacing only bytes 0 to 6.
    otherVersion[7] = 3;
    struct Case
    {
        const char* what;
        std::string reply;
        ReplyRead outcome;
    } cases[] = {
        {"empty", "", ReplyRead::Empty},
        {"refusal", WriteScoreListRefusal(), ReplyRead::Refused},
        {"another magic", "VX_LGN1" + whole.substr(7), ReplyRead::WrongMagic},
        {"another version", otherVersion, ReplyRead::WrongVersion},
        {"cut inside the last entry", whole.substr(0, whole.size() - 1), ReplyRead::Malformed},
        {"cut inside the counts", whole.substr(0, 16), ReplyRead::Malformed},
    };
    // At 16 bytes the reply ends inside the counts, while one byte less damages only the last row.
    // Both are Malformed, and neither yields positions.
    for (const Case& c : cases)
    {
        const ScoreListReply read = Read(c.reply);
        EXPECT_EQ(read.outcome, c.outcome) << c.what;
        EXPECT_TRUE(read.positions.empty()) << c.what;
    }
}
} // namespace
