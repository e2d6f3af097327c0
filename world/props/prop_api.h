#pragma once

#include <angelscript.h>

// qo_prop with its factory, reference counting and the getters and setters of its fields. Part of the
// entity registration.
void RegisterPropType(AngelScript::asIScriptEngine* engine);
