#pragma once

#include <angelscript.h>

// tile_filth and the scene's filth methods: get_tile_filth, both set_tile_filth and both
// project_tile_filth; run by the scene registration.
void RegisterFilthApi(AngelScript::asIScriptEngine* engine);
