#pragma once

#include <angelscript.h>

// Registers the value type tile_info and its methods.
void RegisterTileInfoType(AngelScript::asIScriptEngine* engine);
