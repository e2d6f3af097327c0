#pragma once

// Test helper: script snippets over the engine's core registration (RegisterEngineApi), built as the
// module "main" (section "main"). Links the script library: use it from tests of script and the folders
// above it.

#include "script/registration_variant.h"
#include "tests/support/script_snippets.h"

#include <angelscript.h>

#include <functional>
#include <string>

class ScriptTestEngine : public ScriptSnippets
{
public:
    // `extraRegistration` runs after RegisterEngineApi (a subsystem's own registrar, say).
    explicit ScriptTestEngine(
        const std::function<void(AngelScript::asIScriptEngine*)>& extraRegistration = {},
        RegistrationVariant (*chooseVariant)() = LibraryRegistrationVariant);

    // Builds `source` as a fresh module "main"; false when it does not compile.
    bool Compile(const std::string& source) { return Build(source); }
};
