#pragma once

#include "wire/reply_stream.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// "VX_GSC", status "1", version 2, the four list sizes (16 bits), both ranks and the total (32 bits), then
// the entries, list after list.
inline constexpr uint32_t kScoreListVersion = 2;
// The longest name in an entry; a reader refuses longer ones, the writer cuts them.
inline constexpr uint32_t kScoreNameLimit = 32;

// One row of a score list: score uid (32 bits), the name behind a 16-bit length, rank, user uid, replay uid
// (32 bits each), character (16), score2, score1 (8 each) and time (32). Scripts read it as http_score,
// whose names its fields carry.
struct ScoreRow
{
    std::string user_name;
    uint32_t rank = 0;
    uint32_t user_uid = 0;
    uint32_t replay_uid = 0;
    uint32_t time = 0;
    uint8_t score1 = 0;
    uint8_t score2 = 0;
    uint32_t score_uid = 0;
    uint32_t character_id = 0;
};

struct ScoreListCounts
{
    uint32_t ss = 0, ssUser = 0, speed = 0, speedUser = 0;
    uint32_t rankSs = 0, rankSpeed = 0, total = 0;
};

// What the service sends: each list is cut to what its 16-bit size can count.
struct ScoreListRows
{
    std::vector<ScoreRow> ss, ssUser, speed, speedUser;
    uint32_t rankSs = 0, rankSpeed = 0, total = 0;
};
std::string WriteScoreListReply(const ScoreListRows& list);
std::string WriteScoreListRefusal();

// A read list keeps only where each entry starts (its bit position), in list order; the entries are read
// from there when asked for. Counts and positions are filled only when the whole reply reads.
struct ScoreListReply
{
    ReplyRead outcome = ReplyRead::Empty;
    uint32_t version = 0;
    ScoreListCounts counts;
    std::vector<uint32_t> positions;
};
ScoreListReply ReadScoreListReply(const uint8_t* data, size_t size);

// The entry that starts at bit `position` of the reply; nullopt when its name is too long or the reply ends
// inside it.
std::optional<ScoreRow> ReadScoreRow(const uint8_t* data, size_t size, uint32_t position);
