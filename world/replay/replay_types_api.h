#pragma once

#include <angelscript.h>

// Registers the value types replay_state and replay_frame. Needs asEP_PROPERTY_ACCESSOR_MODE 3 (the
// get_/set_ accessors are declared with `property`); the scene's replay methods name both types, so it
// runs before they are registered.
void RegisterReplayTypes(AngelScript::asIScriptEngine* engine);
