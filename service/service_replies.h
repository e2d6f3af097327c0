#pragma once

#include "service/service_store.h"
#include "wire/backend_login.h"
#include "wire/replay_reply.h"
#include "wire/score_list_reply.h"

#include <string>

// The service's binary replies are the formats of wire/; refusals carry the magic and a status other than
// success, which the game reports. Here only the store's score rows become a score-list reply.
std::string WriteScoreListReply(const ServiceScoreLists& lists);
