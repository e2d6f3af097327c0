#pragma once

#include <angelscript.h>

// Registers the scene's tile, prop and star drawing methods and their setters on qo_scene.
void RegisterSceneDrawingApi(AngelScript::asIScriptEngine* engine);
