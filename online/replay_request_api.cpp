/*
 * Registers two qo_scene methods with AngelScript that link the scene's replay to an HTTP request.
 * One prepares a request from the replay and the scene's level identity; the other reads a served
 * replay back into the replay. asCALL_CDECL_OBJFIRST passes the scene as the first argument.
 */
#include "online/replay_request_api.h"

#include "core/registration_check.h"
#include "core/script_binding.h"
#include "online/http_request.h"
#include "online/replay_requests.h"
#include "world/level_files/level_identity.h"
#include "world/replay/replay.h"
#include "world/scene/scene.h"

using namespace AngelScript;

namespace
{
// Both release the request handle they were given, as every native that takes a handle does.
void InitialiseRequest(qo_scene* scene, qo_http_request* request)
{
    // A null handle carries no reference to release.
    if (request == nullptr)
        return;
    // Without a replay the request is left untouched, but it is still released.
    if (const Replay* replay = scene->GetReplay())
        InitialiseReplayRequest(*replay, *request, SceneLevelIdentity(*scene));
    request->Release();
}

uint32_t LoadFromRequest(qo_scene* scene, qo_http_request* request)
{
    if (request == nullptr)
        return 0;
    uint32_t loaded = 0;
    // The result is 0 when the scene has no replay; otherwise it is whatever LoadReplayFromRequest
    // returns.
    if (Replay* replay = scene->GetReplay())
        loaded = LoadReplayFromRequest(*replay, *request);
    request->Release();
    return loaded;
}
} // namespace

void RegisterReplayRequestApi(asIScriptEngine* engine)
{
    RegisterMethods(engine, "qo_scene",
                    {
                        {"void replay_initialise_request(qo_http_request@)", asFUNCTION(InitialiseRequest),
                         asCALL_CDECL_OBJFIRST},
                        {"uint replay_load_from_request(qo_http_request@)", asFUNCTION(LoadFromRequest),
                         asCALL_CDECL_OBJFIRST},
                    });
}
