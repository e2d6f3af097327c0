#pragma once

#include <angelscript.h>

// The entity registration: entity_base, qo_scene, qo_entity and qo_prop; the scene's factory, collector
// behaviours, entities, props, prepared lists, camera, render and audio scene, wind fluid, particle
// engine, layer, star and filth-change accessors. Comes after the particle and HTTP registrations.
void RegisterEntityApi(AngelScript::asIScriptEngine* engine);

// The scene registration: tile_info, tile_filth and level_stats, and the scene's streaming, streamed-entity,
// tile, filth, segment and level file methods. Needs RegisterEntityApi first.
void RegisterSceneApi(AngelScript::asIScriptEngine* engine);
