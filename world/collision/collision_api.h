#pragma once

#include <angelscript.h>

// Registers qo_collision_shape with its methods. Part of the entity registration, after qo_prop.
void RegisterCollisionShapeApi(AngelScript::asIScriptEngine* engine);

// The scene's collision methods: shapes for entities and the shape and prop queries. Needs qo_scene,
// qo_entity, qo_prop and qo_collision_shape.
void RegisterCollisionQueryApi(AngelScript::asIScriptEngine* engine);
