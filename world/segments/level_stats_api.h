#pragma once

#include <angelscript.h>

// Registers the value type level_stats with its seven counts as properties.
void RegisterLevelStatsType(AngelScript::asIScriptEngine* engine);
