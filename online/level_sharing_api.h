#pragma once

#include <angelscript.h>

class LevelRequests;

// Registers the level-sharing globals that the scripts call: the downloads of `requests` and what came of
// them, uploads, and the browser pages of the service. `requests` must outlive the engine.
void RegisterLevelSharingApi(AngelScript::asIScriptEngine* engine, LevelRequests& requests);
