#pragma once

#include <angelscript.h>

// Registers the value type tile_collision and the scene's tile collision queries; needs qo_scene.
void RegisterTileCollisionApi(AngelScript::asIScriptEngine* engine);
