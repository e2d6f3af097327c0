#include "online/replay_requests.h"

#include "core/debug_stream.h"
#include "online/http_request.h"
#include "world/replay/replay.h"

void InitialiseReplayRequest(const Replay& replay, qo_http_request& request, const std::string& levelIdentity)
{
    const ReplayFileBuffer file = replay.WriteReplay();
    if (file.data)
        request.AddVarData("replay", file.data.get(), file.size);
    request.AddSignedScore(levelIdentity);
}

uint32_t LoadReplayFromRequest(Replay& replay, qo_http_request& request)
{
    if (!request.ParseReplay())
        return 0;
    debugStream << "Loading replay from binary\n";
    const bool loaded = replay.ReadReplay(request.ReplayData(), request.ReplaySize());
    // The reader has said what was wrong; only a replay that loaded is reported as loaded.
    if (loaded)
        debugStream << "Loaded replay from binary\n";
    return loaded ? 1 : 0;
}
