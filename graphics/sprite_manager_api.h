#pragma once

#include <angelscript.h>

// The global sprite-set functions of the sprite registration: "void build_virtual_texture_space()" and
// "void unload_sprite_set(const string &in)". Works on the sprite manager in g_sprite_manager (else the
// renderer's, script/engine_globals.h).
void RegisterSpriteSetFunctions(AngelScript::asIScriptEngine* engine);
