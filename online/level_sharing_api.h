#pragma once

#include <angelscript.h>

// Registers the level-sharing globals that the scripts call: the browser pages of the service.
void RegisterLevelSharingApi(AngelScript::asIScriptEngine* engine);
