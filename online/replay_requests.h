#pragma once

#include <cstdint>
#include <string>

class Replay;
class qo_http_request;

// A score submission carries the replay of its run: the file as the form field "replay", then the
// signature keyed by the level's identity text. A replay that cannot be written (one whose inputs ran out
// of room, say) goes without the field rather than as a shorter run.
void InitialiseReplayRequest(const Replay& replay, qo_http_request& request,
                             const std::string& levelIdentity);

// Reads the replay that a finished download holds: the reader's result (1 loaded, 0 not), or 0 when the
// reply is no served replay.
uint32_t LoadReplayFromRequest(Replay& replay, qo_http_request& request);
