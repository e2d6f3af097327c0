/*
 * Turns the store's score lists into the wire format's rows and writes the reply. The four lists
 * each become rows, and the two ranks and the player total are passed along with them.
 */
#include "service/service_replies.h"

namespace
{
std::vector<ScoreRow> Rows(const std::vector<ServiceScore>& scores)
{
    std::vector<ScoreRow> rows;
    rows.reserve(scores.size());
    for (const ServiceScore& score : scores)
    {
        ScoreRow row;
        row.score_uid = score.scoreId;
        row.user_name = score.userName;
        row.rank = score.rank;
        row.user_uid = score.userId;
        row.replay_uid = score.replayId;
        row.character_id = score.character;
        // Only the low byte of each grade is kept in the row.
        row.score1 = static_cast<uint8_t>(score.score1);
        row.score2 = static_cast<uint8_t>(score.score2);
        row.time = score.time;
        rows.push_back(std::move(row));
    }
    return rows;
}
} // namespace

std::string WriteScoreListReply(const ServiceScoreLists& lists)
{
    return WriteScoreListReply(ScoreListRows{Rows(lists.ss), Rows(lists.ssUser), Rows(lists.speed),
                                             Rows(lists.speedUser), lists.rankSs, lists.rankSpeed,
                                             lists.total});
}
