#pragma once

#include <angelscript.h>

// Registers qo_sprite_builder (reference type), qo_entity_sprites (plain value type) and the global
// sprite-set functions. Needs qo_render_scene registered first. Works on g_sprite_manager, else the
// renderer's sprite manager (script/engine_globals.h).
void RegisterSpriteApi(AngelScript::asIScriptEngine* engine);
