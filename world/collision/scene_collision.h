#pragma once

#include "core/value_types.h"

#include <angelscript.h>

#include <cstdint>

class qo_collision_shape;
class qo_prop;
class qo_scene;

// The scene's collision operations on the shape grid and the result list.

// A shape of `type` over r moved by (dx, dy), owned by the entity's script object and put into the
// scene's grid; one reference for the caller, none for the grid.
qo_collision_shape* AddCollision(qo_scene& scene, AngelScript::asIScriptObject* owner, const qo_rectangle& r,
                                 float dx, float dy, uint32_t type);
// The owners of the shapes of `type` overlapping q, into the result list; returns the count.
int32_t GetCollisionRect(qo_scene& scene, const qo_rectangle& q, uint32_t type);
// The props drawn over q, into the result list; returns the count (0 without a segment grid).
int32_t GetPropCollisionRect(qo_scene& scene, const qo_rectangle& q);
// Entry i of the result list with one reference, or null (wrong kinds are logged).
AngelScript::asIScriptObject* GetCollisionIndex(qo_scene& scene, int32_t i);
qo_prop* GetPropCollisionIndex(qo_scene& scene, int32_t i);
