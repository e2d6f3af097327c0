#pragma once

#include "core/script_binding.h"

#include <angelscript.h>

#include <span>

// Registers vec2, vec3, vec4, matrix2x2, qo_transform, qo_rectangle, qo_colour, qo_time, colour_xform
// and camera with their properties, constructors and methods. Needs asEP_PROPERTY_ACCESSOR_MODE 3 (the
// get_/set_ accessors are declared with `property`).
void RegisterValueTypes(AngelScript::asIScriptEngine* engine);

// The global maths functions, for the core registration to place: round, min, max, rand, blend_colours,
// the five lerp overloads, point_distance, point_angle, lengthdir_x and lengthdir_y. Registering them
// needs RegisterValueTypes first.
std::span<const ScriptFunction> MathsGlobals();
