#pragma once

#include "service/service_store.h"
#include "wire/backend_login.h"
#include "wire/replay_reply.h"

#include <cstdint>
#include <string>

// The service's binary replies, written with the engine's bit stream so that the engine's parsers read
// them. Refusals carry the magic and a status other than success, which the parsers report.

// "VX_GSC", status "1", version 2, the four counts, both ranks, the total and the entries list after list.
std::string WriteScoreListReply(const ServiceScoreLists& lists);
std::string WriteScoreListRefusal();

// What the longest name in a score entry may be; longer names are cut.
inline constexpr uint32_t kScoreNameLimit = 32;
