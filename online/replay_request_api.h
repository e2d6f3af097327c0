#pragma once

#include <angelscript.h>

// The scene's replay methods that reach HTTP requests: "replay_initialise_request" puts the recorded run,
// signed, into a score submission; "replay_load_from_request" reads a served replay from a finished one.
// Needs qo_scene and qo_http_request.
void RegisterReplayRequestApi(AngelScript::asIScriptEngine* engine);
