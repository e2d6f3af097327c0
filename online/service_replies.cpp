/*
 * Turns the bodies of finished requests into the request's own state: a status message from plain
 * text replies, the counts and row positions of a score list, the user id, token and session key
 * of a login, and a view of a served replay. Binary replies are read by the wire readers, whose
 * outcome picks the message and the log line. The score and replay parsers clear their earlier
 * results first, and the login parser writes nothing unless the reply read whole. Score rows are
 * read later, one at a time, from the kept positions.
 */
#include "core/debug_stream.h"
#include "online/accounts.h"
#include "online/http_request.h"
#include "wire/backend_login.h"
#include "wire/replay_reply.h"
#include "wire/score_list_reply.h"
#include "wire/scramble_keys.h"
#include "wire/string_scramble.h"

#include <optional>

// A reply starting with '0' is success and returns 0. "N_text" returns its first character less
// '0' with the text as message, so "3_Name taken" gives 3 and "Name taken". An empty reply or any
// other form returns 1 with the connection error.
uint32_t qo_http_request::ParseTextReply()
{
    message_ = "Error connecting to server.";
    const std::string reply = get_result_string();
    if (reply.empty())
        return 1;
    if (reply[0] == '0')
    {
        message_ = "Success!";
        return 0;
    }
    if (reply.size() >= 2 && reply[1] == '_')
    {
        if (reply.size() > 2)
            message_ = reply.substr(2);
        return static_cast<uint32_t>(static_cast<unsigned char>(reply[0]) - '0');
    }
    return 1;
}

void qo_http_request::ResetScoreList()
{
    // The total of the last list read stays until a new list reads whole.
    scoreCounts_ = ScoreListCounts{.total = scoreCounts_.total};
    scorePositions_.clear();
}

uint32_t qo_http_request::parse_score_list()
{
    // Clears first so that a failed read leaves an empty position list, never the rows of an older
    // list.
    ResetScoreList();
    ScoreListReply list = ReadScoreListReply(ResponseData(), response_.size());
    switch (list.outcome)
    {
    case ReplyRead::Read:
        scoreCounts_ = list.counts;
        scorePositions_ = std::move(list.positions);
        return 1;
    case ReplyRead::Empty:
        message_ = "Error loading score list.";
        return 0;
    case ReplyRead::WrongMagic:
        message_ = "Invalid score data.";
        debugStream << get_result_string();
        return 0;
    case ReplyRead::Refused:
        message_ = "Database error retrieving scores.";
        debugStream << get_result_string();
        return 0;
    case ReplyRead::WrongVersion:
        debugStream << "Version doesn't match server." << list.version << "\n";
        return 0;
    case ReplyRead::Malformed:
        break;
    }
    debugStream << "Error parsing scores.\n";
    return 0;
}

http_score qo_http_request::GetScoreAt(uint32_t index) const
{
    // Positions are bit offsets, so one at or past 8 times the reply's byte count lies outside the
    // reply and its row is not read.
    if (response_.empty() || index >= scorePositions_.size() ||
        uint64_t{scorePositions_[index]} >= uint64_t{ResponseSize()} * 8)
        return http_score();
    std::optional<http_score> entry = ReadScoreRow(ResponseData(), response_.size(), scorePositions_[index]);
    if (!entry)
    {
        debugStream << "ERROR PARSING SCORE USER NAME!\n";
        return http_score();
    }
    return std::move(*entry);
}

uint32_t qo_http_request::ParseLoginData()
{
    BackendLoginReply reply = ReadLoginReply(ResponseData(), response_.size());
    switch (reply.outcome)
    {
    case ReplyRead::Read:
        break;
    case ReplyRead::Empty:
        return 0;
    case ReplyRead::Refused:
        debugStream << "Error logging user in!\n" << get_result_string();
        return 0;
    case ReplyRead::WrongVersion:
        debugStream << "Login data version does not match!\n" << reply.version << "\n";
        return 0;
    default:
        // A cut-off reply changes nothing either: no user id, no key.
        debugStream << "Invalid login data!\n" << get_result_string();
        return 0;
    }
    userId_ = reply.userId;
    message_ = std::move(reply.token);
    g_session_key = std::move(reply.loginKey);
    return 1;
}

void qo_http_request::ClearReplayView()
{
    replayData_ = nullptr;
    replaySize_ = 0;
    replayUserName_.clear();
    replayFileOffset_ = 0;
}

bool qo_http_request::ParseReplay()
{
    ClearReplayView();
    ReplayReply reply = ReadReplayReply(ResponseData(), response_.size());
    switch (reply.outcome)
    {
    case ReplyRead::Read:
        break;
    case ReplyRead::Empty:
        debugStream << "Replay data size = 0\n";
        return false;
    case ReplyRead::Refused:
        debugStream << "Error retrieving replay!\n" << get_result_string();
        return false;
    default:
        debugStream << "Invalid replay data!\n" << get_result_string();
        return false;
    }
    // The view points into response_, so it stays valid only while the response body is kept
    // unchanged.
    replayData_ = response_.data();
    replaySize_ = ResponseSize();
    replayUserName_ = std::move(reply.userName);
    replayFileOffset_ = reply.fileOffset;
    debugStream << "Replay parsed successfully\n";
    return true;
}
