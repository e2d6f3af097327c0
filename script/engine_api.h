#pragma once

#include "core/registration_check.h"

#include <angelscript.h>

class ScriptHost;

// The core registration: the engine's array and string types, the file type, split / join, the value
// types, the maths add-on and the engine's global functions, in that order. Run once per engine, before
// any module is built or loaded; the cached bytecode is only valid against this exact set.
void RegisterEngineApi(AngelScript::asIScriptEngine* engine);

// The host whose state the global functions read and write (time step, quit, full screen, tracking
// version); without one they fall back to harmless defaults.
void SetEngineHost(AngelScript::asIScriptEngine* engine, ScriptHost* host);
ScriptHost* GetEngineHost(AngelScript::asIScriptEngine* engine);
