#pragma once

#include <cstdint>
#include <string>

// One row of a score list, as scripts read it. A plain value with a proper copy, so copies keep the name.
struct http_score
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
