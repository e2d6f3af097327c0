#pragma once

// Test helper: what the engine sends to the service and reads from it, and the files that travel along.

#include "online/accounts.h"
#include "online/http_request.h"
#include "online/url_encode.h"
#include "tests/service/service_fixture.h"
#include "wire/scramble_keys.h"
#include "wire/string_scramble.h"

#include <string>
#include <vector>

// The backend login form as the engine fills it for `name`.
inline FormFields BackendLoginForm(const std::string& name)
{
    const std::string text = std::string(kLoginTextPrefix) + "0" + kLoginTextSeparator + name;
    return {{"name", name}, {"v0", UrlEncode(EncryptString(text, kBackendLoginKey))}, {"urlenc", "true"}};
}

// A score list as the engine reads it; the four lists in reply order.
struct ScoreLists
{
    uint32_t parsed = 0;
    std::vector<http_score> lists[4]; // ss, ss_user, speed, speed_user
    uint32_t rankSs = 0, rankSpeed = 0, total = 0;
};

inline ScoreLists ReadScoreLists(qo_http_request& request)
{
    ScoreLists lists;
    lists.parsed = request.parse_score_list();
    const uint32_t counts[4] = {request.get_score_count_ss(), request.get_score_count_ss_user(),
                                request.get_score_count_speed(), request.get_score_count_speed_user()};
    uint32_t index = 0;
    for (int list = 0; list < 4; ++list)
        for (uint32_t i = 0; i < counts[list]; ++i)
            lists.lists[list].push_back(request.GetScoreAt(index++));
    lists.rankSs = request.get_rank_ss();
    lists.rankSpeed = request.get_rank_speed();
    lists.total = request.get_score_count_total();
    return lists;
}

// A replay file's header as the engine writes it, followed by stand-in body bytes (the service keeps the
// body as it came).
inline std::string ReplayFile(const std::string& level, uint8_t character = 3)
{
    std::string file = "VX_RPL1";
    const auto put = [&](uint64_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            file += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(1, 2);   // version
    put(120, 4); // raw size
    put(640, 4); // frame count
    put(character, 1);
    put(level.size(), 1);
    file += level;
    file += std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
    return file;
}

inline std::string LevelFile(const std::string& marker)
{
    return std::string("VX_LVL\x2c\x00", 8) + marker + std::string(1, '\0');
}
