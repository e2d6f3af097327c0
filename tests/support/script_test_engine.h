#pragma once

// Test helper: a real script engine with the engine's core registration (RegisterEngineApi), a module
// "main" built from a snippet, and one context to run its functions in, with the outcome captured.
// Links the script library: use it from tests of script and the folders above it.

#include <angelscript.h>

#include <functional>
#include <string>

class ScriptTestEngine
{
public:
    // `extraRegistration` runs after RegisterEngineApi (a subsystem's own registrar, say).
    explicit ScriptTestEngine(
        const std::function<void(AngelScript::asIScriptEngine*)>& extraRegistration = {});
    ~ScriptTestEngine();
    ScriptTestEngine(const ScriptTestEngine&) = delete;
    ScriptTestEngine& operator=(const ScriptTestEngine&) = delete;

    AngelScript::asIScriptEngine* engine() const { return engine_; }
    AngelScript::asIScriptContext* context() const { return context_; }
    AngelScript::asIScriptModule* module() const { return module_; }
    // Compiler messages since the last Compile, one per line: "ERROR <section> (<row>, <col>) <text>".
    const std::string& messages() const { return messages_; }

    // Builds `source` as a fresh module "main" (section "main"); false when it does not compile.
    bool Compile(const std::string& source);

    // Runs a function of the module by declaration. Returns "" when it finished, "exception: <text>" when the
    // script raised one, or a short description of anything else. Return values are read from context()
    // (or with the helpers below) until the next run.
    std::string Run(const std::string& declaration,
                    const std::function<void(AngelScript::asIScriptContext*)>& setArguments = {});

    // Compiles `source` and runs "string test()": the returned text, "exception: <text>", or
    // "compile error:" followed by the messages.
    std::string Text(const std::string& source);

    // The last run's return value.
    std::string ReturnedString() const;
    int ReturnedInt() const;
    float ReturnedFloat() const;
    bool ReturnedBool() const;

private:
    static void OnMessage(const AngelScript::asSMessageInfo* message, void* param);

    AngelScript::asIScriptEngine* engine_ = nullptr;
    AngelScript::asIScriptContext* context_ = nullptr;
    AngelScript::asIScriptModule* module_ = nullptr;
    std::string messages_;
};
