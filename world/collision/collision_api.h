#pragma once

#include <angelscript.h>

// Registers qo_collision_shape with its methods. Part of the entity registration, after qo_prop.
void RegisterCollisionShapeApi(AngelScript::asIScriptEngine* engine);

// The scene's collision queries that need no entity types: get_collision_rect and
// get_prop_collision_rect. Needs qo_scene.
void RegisterCollisionQueryApi(AngelScript::asIScriptEngine* engine);
