#pragma once

#include "wire/score_list_reply.h"

// One row of a score list, as scripts read it: the row as the score-list reply carries it.
using http_score = ScoreRow;
