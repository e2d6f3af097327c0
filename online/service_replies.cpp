#include "core/bit_stream.h"
#include "core/debug_stream.h"
#include "core/file_magic.h"
#include "online/accounts.h"
#include "online/http_request.h"
#include "wire/backend_login.h"
#include "wire/replay_reply.h"
#include "wire/scramble_keys.h"
#include "wire/string_scramble.h"

#include <algorithm>

namespace
{
// The magic and the status or code character.
bool ReadHeader(qoBitStream& reader, const char* magic, char& status)
{
    const bool magicMatches = ReadMagic(reader, magic);
    status = static_cast<char>(reader.ReadU8());
    return magicMatches;
}

// The bits of the smallest score entry (a name of no bytes).
constexpr uint64_t kMinEntryBits = 32 + 16 + 32 + 32 + 32 + 16 + 8 + 8 + 32;
constexpr uint32_t kMaxNameLength = 32;

// Reads one entry from the reader's position; false on a name too long or a reply that ends inside it.
bool ReadScoreEntry(qoBitStream& reader, http_score* score)
{
    http_score entry;
    entry.score_uid = reader.ReadU32();
    const uint32_t nameLength = reader.ReadU16();
    if (nameLength > kMaxNameLength)
        return false;
    for (uint32_t i = 0; i < nameLength; ++i)
        entry.user_name += static_cast<char>(reader.ReadU8());
    entry.rank = reader.ReadU32();
    entry.user_uid = reader.ReadU32();
    entry.replay_uid = reader.ReadU32();
    entry.character_id = reader.ReadU16();
    entry.score2 = reader.ReadU8();
    entry.score1 = reader.ReadU8();
    entry.time = reader.ReadU32();
    if (reader.Failed())
        return false;
    if (score != nullptr)
        *score = std::move(entry);
    return true;
}
} // namespace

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
    scoreCountSs_ = scoreCountSsUser_ = scoreCountSpeed_ = scoreCountSpeedUser_ = 0;
    rankSs_ = rankSpeed_ = 0;
    scorePositions_.clear();
}

uint32_t qo_http_request::parse_score_list()
{
    ResetScoreList();
    if (response_.empty())
    {
        message_ = "Error loading score list.";
        return 0;
    }
    qoBitStream reader;
    reader.Attach(response_.data(), ResponseSize());
    char status = 0;
    if (!ReadHeader(reader, "VX_GSC", status))
    {
        message_ = "Invalid score data.";
        debugStream << get_result_string();
        return 0;
    }
    if (status != '1')
    {
        message_ = "Database error retrieving scores.";
        debugStream << get_result_string();
        return 0;
    }
    const uint32_t version = reader.ReadU32();
    if (version != 2)
    {
        debugStream << "Version doesn't match server." << version << "\n";
        return 0;
    }

    const uint32_t previousTotal = scoreCountTotal_;
    scoreCountSs_ = reader.ReadU16();
    scoreCountSsUser_ = reader.ReadU16();
    scoreCountSpeed_ = reader.ReadU16();
    scoreCountSpeedUser_ = reader.ReadU16();
    rankSs_ = reader.ReadU32();
    rankSpeed_ = reader.ReadU32();
    scoreCountTotal_ = reader.ReadU32();
    const uint64_t entries =
        uint64_t{scoreCountSs_} + scoreCountSsUser_ + scoreCountSpeed_ + scoreCountSpeedUser_;

    // A reply too short for its counts is refused before anything is sized by them.
    bool parsed = !reader.Failed() && entries * kMinEntryBits <= reader.BitsLeft();
    if (parsed)
    {
        scorePositions_.reserve(entries);
        for (uint64_t i = 0; i < entries && parsed; ++i)
        {
            scorePositions_.push_back(reader.GetPosition());
            parsed = ReadScoreEntry(reader, nullptr);
        }
    }
    if (!parsed)
    {
        debugStream << "Error parsing scores.\n";
        ResetScoreList();
        scoreCountTotal_ = previousTotal;
        return 0;
    }
    return 1;
}

http_score qo_http_request::GetScoreAt(uint32_t index) const
{
    http_score score;
    if (response_.empty() || index >= scorePositions_.size())
        return score;
    const uint32_t position = scorePositions_[index];
    if (uint64_t{position} >= uint64_t{ResponseSize()} * 8)
        return score;
    qoBitStream reader;
    reader.Attach(response_.data(), ResponseSize());
    reader.SetPosition(position);
    http_score entry;
    if (!ReadScoreEntry(reader, &entry))
    {
        debugStream << "ERROR PARSING SCORE USER NAME!\n";
        return score;
    }
    return entry;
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
    replayData_ = response_.data();
    replaySize_ = ResponseSize();
    replayUserName_ = std::move(reply.userName);
    replayFileOffset_ = reply.fileOffset;
    debugStream << "Replay parsed successfully\n";
    return true;
}
