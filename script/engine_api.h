#pragma once

#include "core/registration_check.h"
#include "script/registration_variant.h"

#include <angelscript.h>

class ScriptHost;

// The core registration: the engine's array and string types, the file type, split / join, the value
// types, the maths add-on and the engine's global functions, in that order. Run once per engine, before
// any module is built or loaded; the cached bytecode is only valid against this exact set.
// `chooseVariant` picks the registration of each of the array, string and file types, asked once before
// each; in the game the script library's options decide.
using RegistrationVariantChoice = RegistrationVariant (*)();
void RegisterEngineApi(AngelScript::asIScriptEngine* engine,
                       RegistrationVariantChoice chooseVariant = LibraryRegistrationVariant);

// The host whose state the global functions read and write (time step, quit, full screen, tracking
// version); without one they fall back to harmless defaults.
void SetEngineHost(AngelScript::asIScriptEngine* engine, ScriptHost* host);
ScriptHost* GetEngineHost(AngelScript::asIScriptEngine* engine);
