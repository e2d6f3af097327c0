#pragma once

#include <angelscript.h>

// The scene's level-file, checkpoint and backup methods, and the level-statistics readers' hook.
void RegisterLevelControlApi(AngelScript::asIScriptEngine* engine);
